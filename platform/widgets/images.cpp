/*
 * Implements bitmaps, the picture that holds one graphic, and an image list, all over raster
 * images made by a replaceable backend. A bitmap owns its raster image and lends it to a canvas
 * painter on demand; that painter is released before the image is resized, replaced or handed out.
 * Loading builds a new image or graphic first and swaps it in afterwards, so a failed load keeps
 * the old content. The image list stores added strips whole and cuts single images from them when
 * first needed. The backend must be set before a bitmap is created, because the bitmap constructor
 * asks it for an image.
 */
#include "platform/widgets/images.h"

#include <algorithm>
#include <map>

#include "platform/classes/streams.h"
#include "platform/rtl/ustrings.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/opaquebmp.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
namespace {
// Not owned: nothing here frees it, so it must outlive its use.
TGraphicsBackend* Backend = nullptr;

// Built on first use, so a resource can be registered from another unit's static initialiser
// whatever the order of initialisation.
std::map<std::string, std::string>& Resources() {
  static std::map<std::string, std::string> map;
  return map;
}

// Reads from the current position to the end, not the whole stream. A position at or past the end
// gives a read of 0 bytes, which leaves it to the image loader to judge the empty data.
std::string ReadAll(TStream* Stream) {
  if (!Stream) throw EInvalidGraphic("No stream to read the image from");
  std::int64_t n = Stream->Size() - Stream->Position();
  return Stream->ReadString(n > 0 ? n : 0);
}

bool EndsWithExt(const std::string& name, std::string_view ext) { return EndsText(ext, name); }
}  // namespace

void SetGraphicsBackend(TGraphicsBackend* backend) { Backend = backend; }

TGraphicsBackend& GraphicsBackend() {
  if (!Backend) throw EInvalidGraphicOperation("No graphics backend: images cannot be made");
  return *Backend;
}

// Names are stored in upper case and looked up the same way, so case does not matter. Registering
// a name again replaces its data.
void RegisterResource(std::string_view name, std::string data) { Resources()[UpperCase(name)] = std::move(data); }

bool UnregisterResource(std::string_view name) { return Resources().erase(UpperCase(name)) > 0; }

// The pointer leads into the map and stays valid while other names are added or removed; it dies
// when this name is unregistered.
const std::string* FindResourceData(std::string_view name) {
  auto it = Resources().find(UpperCase(name));
  return it == Resources().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
void TGraphic::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Changed();
}

// The flag is set before the handler runs, so a handler already sees the graphic as modified.
void TGraphic::Changed() {
  FModified = true;
  if (OnChange.Assigned()) OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TAutoFree<TFileStream> s(New<TFileStream>(FileName, fmOpenRead));
  LoadFromStream(s.get());
}

void TGraphic::SaveToFile(const std::string& FileName) {
  TAutoFree<TFileStream> s(New<TFileStream>(FileName, fmCreate));
  SaveToStream(s.get());
}

// ---------------------------------------------------------------------------------------------
namespace {
// The canvas of a bitmap: its surface is a painter over the bitmap's image, made on demand.
class TBitmapCanvas : public TCanvas {
  QOR_CLASS(TBitmapCanvas, TCanvas)
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}

 protected:
  // Image() first ends any earlier drawing, so at most one painter works on the image. release()
  // gives the painter up to the canvas.
  void CreateHandle() override { SetPainter(FBitmap->Image().CreatePainter().release(), true); }
  // Drawing goes straight to the image and passes none of the bitmap's setters, so the bitmap has
  // to be marked as modified from here.
  void Changed() override {
    TCanvas::Changed();
    FBitmap->SetModified(true);
  }

 private:
  TBitmap* FBitmap;
};
}  // namespace

TBitmap::TBitmap() : FImage(GraphicsBackend().NewImage()) {}

TBitmap::~TBitmap() {
  // The canvas goes first, because its painter works on FImage, which is destroyed only after this
  // body has run.
  if (FCanvas) FCanvas->Free();
}

// Releases the painter but keeps the canvas object, so pointers handed out by Canvas() stay valid
// and a later drawing makes a new painter.
void TBitmap::EndDrawing() {
  if (FCanvas) FCanvas->FreeHandle();
}

// Handing out the image ends the current drawing, since the caller may read or change it behind
// the painter's back. Do not call it while a painter from this bitmap's canvas is still in use.
TRasterImage& TBitmap::Image() {
  EndDrawing();
  return *FImage;
}

const TRasterImage& TBitmap::Image() const { return *FImage; }

// Takes ownership. The null check comes first so that a bad call changes nothing, and the painter
// is released before the image under it is destroyed.
void TBitmap::SetImage(std::unique_ptr<TRasterImage> image) {
  if (!image) throw EInvalidGraphic("No image to set");
  EndDrawing();
  FImage = std::move(image);
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) FCanvas = New<TBitmapCanvas>(this);
  return FCanvas;
}

bool TBitmap::Empty() const { return FImage->Width() == 0 || FImage->Height() == 0; }
int TBitmap::Width() const { return FImage->Width(); }
int TBitmap::Height() const { return FImage->Height(); }

void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  EndDrawing();
  FImage->SetSize(width, height);
  Changed();
}

void TBitmap::Changed() { TGraphic::Changed(); }

// Assigning null empties the bitmap to 0 x 0 but keeps its transparency settings. Assigning a
// bitmap makes a deep copy, so the two can be edited apart.
void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    SetSize(0, 0);
    return;
  }
  if (auto* b = Cast<TBitmap>(Source)) {
    if (b == this) return;
    EndDrawing();
    FImage = b->Image().Clone();
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    SetTransparent(b->Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

// In automatic mode the colour is the bottom left pixel, read afresh on each call, so it follows
// changes to the image. An empty bitmap has no such pixel and gives clDefault.
TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed) return FTransparentColor;
  if (Empty()) return clDefault;
  return FImage->Pixel(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor v) {
  FTransparentColor = v;
  // The mode follows from the colour: clDefault means automatic, and everything else fixes the
  // colour.
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode v) {
  if (v == FTransparentMode) return;
  if (v == tmAuto) FTransparentColor = clDefault;
  else if (FTransparentColor == clDefault) FTransparentColor = TransparentColor();
  // Must come after the colour is worked out. Going from automatic to fixed freezes the bottom
  // left pixel, and TransparentColor() reads that pixel only while the mode is still tmAuto; in
  // tmFixed it would return the stored clDefault.
  FTransparentMode = v;
  Changed();
}

void TBitmap::LoadFromStream(TStream* Stream) {
  std::string bytes = ReadAll(Stream);
  // Load into a fresh image so a bad file leaves the bitmap as it was.
  auto img = GraphicsBackend().NewImage();
  img->Load(bytes);
  SetImage(std::move(img));
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidGraphic("No stream to write the image to");
  Stream->WriteString(Image().Save("BMP"));
}

void TBitmap::SaveToPngStream(TStream* Stream) {
  if (!Stream) throw EInvalidGraphic("No stream to write the image to");
  Stream->WriteString(Image().Save("PNG"));
}

// Only the .png extension selects PNG; every other name goes through the base method to
// SaveToStream.
void TBitmap::SaveToFile(const std::string& FileName) {
  if (!EndsWithExt(FileName, ".png")) {
    TGraphic::SaveToFile(FileName);
    return;
  }
  TAutoFree<TFileStream> s(New<TFileStream>(FileName, fmCreate));
  SaveToPngStream(s.get());
}

void TBitmap::LoadFromResourceName(std::string_view Name) {
  const std::string* data = FindResourceData(Name);
  if (!data) throw EResNotFound("Resource " + std::string(Name) + " not found");
  auto img = GraphicsBackend().NewImage();
  img->Load(*data);
  SetImage(std::move(img));
}

// Stretches the whole bitmap into r. FImage is used directly throughout, because Image() would
// release the painter p when the target is this bitmap's own canvas.
void TBitmap::Draw(TCanvas* ACanvas, const TRect& r) {
  TCanvasPainter* p = ACanvas->Painter();
  if (!p || Empty()) return;
  // clNone tells the painter to leave no colour out. The colour is resolved to plain RGB first
  // because a fixed transparent colour may be a system colour.
  TColor tc = Transparent() ? ColorToRGB(TransparentColor()) : clNone;
  if (ACanvas == FCanvas) {
    // Drawing a bitmap onto itself: from a copy, as the surface is the source.
    auto copy = FImage->Clone();
    p->DrawImage(r, *copy, Rect(0, 0, Width(), Height()), tc);
    return;
  }
  p->DrawImage(r, *FImage, Rect(0, 0, Width(), Height()), tc);
}

// ---------------------------------------------------------------------------------------------
TPicture::TPicture() = default;

TPicture::~TPicture() {
  if (FGraphic) FGraphic->Free();
}

void TPicture::GraphicChanged(TObject*) {
  if (OnChange.Assigned()) OnChange(this);
}

// Takes ownership of g and frees the previous graphic, so pointers to the old one die here. The
// handler is bound only now, so changes made while g was being filled do not reach the picture's
// OnChange; the call at the end reports the swap once.
void TPicture::Take(TGraphic* g) {
  if (FGraphic) FGraphic->Free();
  FGraphic = g;
  if (FGraphic) FGraphic->OnChange = BindNotify<&TPicture::GraphicChanged>(this);
  GraphicChanged(this);
}

// Stores a copy, so the caller keeps ownership of v. The same pointer returns early, as Take would
// otherwise free the graphic being assigned; this also covers a picture assigned to itself.
void TPicture::SetGraphic(TGraphic* v) {
  if (v == FGraphic) return;
  if (!v) {
    Take(nullptr);
    return;
  }
  // Constructs the same class as v at run time, so a PNG graphic stays one. The copy is filled
  // before Take, and if Assign throws it is freed and the old graphic remains.
  auto* copy = static_cast<TGraphic*>(v->ClassType()->Construct(nullptr));
  try {
    copy->Assign(v);
  } catch (...) {
    copy->Free();
    throw;
  }
  Take(copy);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) SetGraphic(nullptr);
  else if (auto* p = Cast<TPicture>(Source)) SetGraphic(p->FGraphic);
  else if (auto* g = Cast<TGraphic>(Source)) SetGraphic(g);
  else TPersistent::Assign(Source);
}

// When the picture is empty or holds a graphic that is not a bitmap, that content is dropped for a
// new empty bitmap and OnChange runs. The picture owns the result.
TBitmap* TPicture::Bitmap() {
  if (!Is<TBitmap>(FGraphic)) Take(New<TBitmap>());
  return static_cast<TBitmap*>(FGraphic);
}

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

// The extension alone decides the class; the content is not looked at. An unknown extension raises
// before anything is created.
void TPicture::LoadFromFile(const std::string& FileName) {
  TGraphic* g = nullptr;
  if (EndsWithExt(FileName, ".png")) g = New<TPortableNetworkGraphic>();
  else if (EndsWithExt(FileName, ".bmp")) g = New<TBitmap>();
  else throw EInvalidGraphic("Unknown picture file extension: " + FileName);
  try {
    g->LoadFromFile(FileName);
  } catch (...) {
    g->Free();
    throw;
  }
  Take(g);
}

void TPicture::SaveToFile(const std::string& FileName) {
  if (!FGraphic) throw EInvalidGraphic("The picture is empty");
  FGraphic->SaveToFile(FileName);
}

// A stream has no name to go by, so the first bytes decide. They are read into a string first and
// replayed through a string stream, so the source need not be rewound. Data without the PNG
// signature, or shorter than 8 bytes, is tried as a bitmap.
void TPicture::LoadFromStream(TStream* Stream) {
  std::string bytes = ReadAll(Stream);
  TBitmap* g = bytes.size() >= 8 && bytes.compare(0, 4, "\x89PNG") == 0 ? New<TPortableNetworkGraphic>() : New<TBitmap>();
  try {
    TStringStream* s = New<TStringStream>(bytes);
    try {
      g->LoadFromStream(s);
    } catch (...) {
      s->Free();
      throw;
    }
    s->Free();
  } catch (...) {
    g->Free();
    throw;
  }
  Take(g);
}

void TPicture::SaveToStream(TStream* Stream) {
  if (!FGraphic) throw EInvalidGraphic("The picture is empty");
  FGraphic->SaveToStream(Stream);
}

// ---------------------------------------------------------------------------------------------
TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TCustomImageList::Assign(TPersistent* Source) {
  if (auto* l = Cast<TCustomImageList>(Source)) {
    if (l == this) return;
    FImages.clear();
    for (const TEntry& e : l->FImages)
      FImages.push_back(e.Image ? TEntry{e.Image->Clone(), nullptr, 0} : TEntry{nullptr, e.Strip, e.Index});
    FWidth = l->FWidth;
    FHeight = l->FHeight;
    FAllocBy = l->FAllocBy;
    FMasked = l->FMasked;
    FCapacity = 0;
    // Recomputes the capacity from zero for the copied images: 5 images with FAllocBy 4 give 8.
    Grow(0);
    Change();
    return;
  }
  TComponent::Assign(Source);
}

void TCustomImageList::SetWidth(int v) { SetSize(v, FHeight); }
void TCustomImageList::SetHeight(int v) { SetSize(FWidth, v); }

// A real change of size discards all images, since they were cut for the old one. The new size is
// stored before Clear, so the OnChange handler it runs sees the new values.
void TCustomImageList::SetSize(int width, int height) {
  if (width < 1 || height < 1 || width > 4096 || height > 4096)
    throw EInvalidArgument("Invalid image list size " + std::to_string(width) + "x" + std::to_string(height));
  if (width == FWidth && height == FHeight) return;
  FWidth = width;
  FHeight = height;
  Clear();
}

// Keeping the step at 1 or more is what lets the loop in Grow end.
void TCustomImageList::SetAllocBy(int v) { FAllocBy = v < 1 ? 1 : v; }

void TCustomImageList::Grow(int n) {
  int need = int(FImages.size()) + n;
  while (FCapacity < need) FCapacity += FAllocBy;
}

void TCustomImageList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EInvalidOperation("Image list index out of range: " + std::to_string(Index));
}

namespace {
// Image i of a strip of W x H images, with the mask's pixels (when there is a mask) or MaskColor's
// left out.
std::unique_ptr<TRasterImage> CutImage(const TRasterImage& Src, const TRasterImage* Mask, TColor MaskColor, int I,
                                       int W, int H) {
  TRect r = Bounds(I * W, 0, W, H);
  auto part = Src.Copy(r);
  // Makes the result exactly W x H even when the bitmap is smaller than one image. The mask part
  // gets the same size so that the two match pixel for pixel.
  part->SetSize(W, H);
  if (Mask) {
    auto m = Mask->Copy(r);
    m->SetSize(W, H);
    part->ApplyMask(*m);
  } else if (MaskColor != clNone) {
    part->MakeTransparent(MaskColor);
  }
  return part;
}
}  // namespace

// Shared by all entries cut from one added bitmap and freed when the last of them lets go. It
// keeps its own image size, so cutting does not depend on the list's current FWidth and FHeight.
struct TCustomImageList::TStrip {
  std::unique_ptr<TRasterImage> Image, Mask;  // copies: the bitmaps added may change or go
  TColor MaskColor = clNone;
  int Width = 0, Height = 0;  // of each image
};

// Turns a bitmap into list entries without touching the list, so an exception here leaves the list
// as it was. Each entry holds either a finished Image or a Strip with its Index.
std::vector<TCustomImageList::TEntry> TCustomImageList::Slice(TBitmap* Image, TBitmap* Mask, TColor maskColor) {
  if (!Image || Image->Empty()) throw EInvalidGraphic("No image to add to the image list");
  const TRasterImage& src = Image->Image();
  const TRasterImage* mask = Mask && !Mask->Empty() ? &Mask->Image() : nullptr;
  // Columns that do not fill an image are dropped: a 70 pixel bitmap at FWidth 16 gives 4 images
  // and leaves 6 pixels unused. A bitmap narrower than FWidth divides to 0 and still counts as one
  // image.
  int n = std::max(1, src.Width() / FWidth);
  std::vector<TEntry> out(static_cast<std::size_t>(n));
  // A single image is cut at once; a strip is kept and its images cut as they are wanted.
  if (n == 1) {
    out[0].Image = CutImage(src, mask, maskColor, 0, FWidth, FHeight);
    return out;
  }
  auto strip = std::make_shared<TStrip>();
  strip->Image = src.Clone();
  if (mask) strip->Mask = mask->Clone();
  strip->MaskColor = maskColor;
  strip->Width = FWidth;
  strip->Height = FHeight;
  for (int i = 0; i < n; ++i) {
    out[std::size_t(i)].Strip = strip;
    out[std::size_t(i)].Index = i;
  }
  return out;
}

// Cuts the image on first use and keeps it, then lets go of the strip. The index is not checked,
// so callers do that first. The reference holds until the entry is removed or replaced.
const TRasterImage& TCustomImageList::At(int Index) {
  TEntry& e = FImages[std::size_t(Index)];
  if (!e.Image) {
    const TStrip& s = *e.Strip;
    e.Image = CutImage(*s.Image, s.Mask.get(), s.MaskColor, e.Index, s.Width, s.Height);
    e.Strip.reset();
  }
  return *e.Image;
}

// Returns the index of the first new image: adding a strip of 4 to a list of 3 returns 3 and
// leaves 7.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  auto parts = Slice(Image, Mask, clNone);
  int first = Count();
  Grow(int(parts.size()));
  for (auto& p : parts) FImages.push_back(std::move(p));
  Change();
  return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  // Slice makes the same check, but the pixel read below needs a valid bitmap before Slice is
  // reached.
  if (!Image || Image->Empty()) throw EInvalidGraphic("No image to add to the image list");
  // clDefault takes the bottom left pixel of the whole bitmap, so all images of a strip share one
  // mask colour. It is tested first because ColorToRGB would turn it into black.
  TColor c = MaskColor == clDefault ? Image->Image().Pixel(0, Image->Height() - 1) : ColorToRGB(MaskColor);
  auto parts = Slice(Image, nullptr, c);
  int first = Count();
  Grow(int(parts.size()));
  for (auto& p : parts) FImages.push_back(std::move(p));
  Change();
  return first;
}

void TCustomImageList::Insert(int Index, TBitmap* Image, TBitmap* Mask) {
  // An Index equal to Count() is allowed and appends, unlike in CheckIndex.
  if (Index < 0 || Index > Count())
    throw EInvalidOperation("Image list index out of range: " + std::to_string(Index));
  auto parts = Slice(Image, Mask, clNone);
  Grow(int(parts.size()));
  FImages.insert(FImages.begin() + Index, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
  Change();
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  CheckIndex(Index);
  auto parts = Slice(Image, Mask, clNone);
  // A bitmap wide enough for several images supplies only its first, so the count stays the same.
  FImages[std::size_t(Index)] = std::move(parts.front());
  Change();
}

void TCustomImageList::Delete(int Index) {
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  FImages.clear();
  FCapacity = 0;
  Change();
}

// The bitmap gets a clone, so editing it leaves the list alone. Its former image and size are
// replaced.
void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  CheckIndex(Index);
  if (!Image) throw EInvalidGraphic("No bitmap to copy the image into");
  Image->SetImage(At(Index).Clone());
}

// An index out of range draws nothing instead of raising, so -1 can stand for no image.
void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= Count()) return;
  Canvas->HandleNeeded();
  TCanvasPainter* p = Canvas->Painter();
  if (!p) return;
  const TRasterImage& img = At(Index);
  TRect src = Rect(0, 0, img.Width(), img.Height());
  // No transparent colour is passed in either branch, because masking was already applied when the
  // image was cut.
  if (Enabled) {
    p->DrawImage(Bounds(X, Y, FWidth, FHeight), img, src, clNone);
  } else {
    auto grey = img.Grayed();
    p->DrawImage(Bounds(X, Y, FWidth, FHeight), *grey, src, clNone);
  }
}

// Writes a 24-bit BMP by hand, with 54 bytes of headers and then the pixels; only colour values
// are stored, no alpha. Header fields not written stay 0 from the string's initial fill, as do the
// padding bytes.
std::string OpaqueBmp(const TRasterImage& Image) {
  const int w = Image.Width(), h = Image.Height();
  // Rows are padded to a multiple of 4 bytes: for w = 5, (15 + 3) & ~3 = 16. With h = 2 the file
  // is 54 + 32 = 86 bytes.
  const std::size_t line = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  const std::size_t size = 54 + line * std::size_t(h);
  std::string out(size, '\0');
  // Writes the low byte first whatever the machine's byte order, as the format requires.
  auto put = [&out](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, std::uint32_t(size), 4);
  put(10, 54, 4);  // where the pixels start
  put(14, 40, 4);  // the information header's size
  put(18, std::uint32_t(w), 4);
  put(22, std::uint32_t(h), 4);
  put(26, 1, 2);   // planes
  put(28, 24, 2);  // bits a pixel, uncompressed
  put(34, std::uint32_t(line * std::size_t(h)), 4);
  for (int y = 0; y < h; ++y) {
    // A positive height in the header means that rows are stored bottom up, so row 0 goes last.
    char* to = out.data() + 54 + line * std::size_t(h - 1 - y);
    for (int x = 0; x < w; ++x, to += 3) {
      const TColor c = Image.Pixel(x, y);
      // Pixels are stored as blue, green, red.
      to[0] = char(GetBValue(c));
      to[1] = char(GetGValue(c));
      to[2] = char(GetRValue(c));
    }
  }
  return out;
}

}  // namespace qor
