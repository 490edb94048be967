#pragma once
// Images: the backend's raster image, TGraphic, TBitmap (BMP and PNG), TPicture, the program's
// named resources and TImageList.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes/component.h"
#include "platform/widgets/graphics.h"

namespace qor {

class TCanvas;
class TCanvasPainter;
class TStream;

// ---------------------------------------------------------------------------------------------
// The backend's image in memory: 32-bit pixels with alpha; new pixels are opaque white.
class TRasterImage {
 public:
  virtual ~TRasterImage() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Keeps the top-left part that still fits; EInvalidGraphic for negative or huge sizes.
  virtual void SetSize(int width, int height) = 0;
  virtual std::unique_ptr<TRasterImage> Clone() const = 0;
  // A copy of part r (clipped to the image), width x height of r.
  virtual std::unique_ptr<TRasterImage> Copy(const TRect& r) const = 0;
  // PNG or BMP, told apart by their signature; EInvalidGraphic when the bytes are neither.
  virtual void Load(std::string_view bytes) = 0;
  // "PNG" or "BMP".
  virtual std::string Save(std::string_view format) const = 0;
  // A painter drawing into this image; the image must not be resized or loaded while it lives.
  virtual std::unique_ptr<TCanvasPainter> CreatePainter() = 0;
  // RGB of the pixel (clNone outside, or where the pixel is fully transparent).
  virtual TColor Pixel(int x, int y) const = 0;
  // Pixels of colour rgb become fully transparent.
  virtual void MakeTransparent(TColor rgb) = 0;
  // Pixels where mask is not black become fully transparent (the classic monochrome mask).
  virtual void ApplyMask(const TRasterImage& mask) = 0;
  // A greyed, lighter copy (disabled buttons and menu items).
  virtual std::unique_ptr<TRasterImage> Grayed() const = 0;
};

// What the toolkit provides to the toolkit-free graphics: set once at start-up by the backend.
class TGraphicsBackend {
 public:
  virtual ~TGraphicsBackend() = default;
  virtual std::unique_ptr<TRasterImage> NewImage() = 0;
  // A painter that only measures text (no surface).
  virtual std::unique_ptr<TCanvasPainter> NewMeasurePainter() = 0;
  // Fills the system colours from the toolkit's theme.
  virtual void LoadSystemColors() {}
};
void SetGraphicsBackend(TGraphicsBackend* backend);  // not owned
// EInvalidGraphicOperation when no backend was set.
TGraphicsBackend& GraphicsBackend();

// ---------------------------------------------------------------------------------------------
// Named binary resources compiled into the program (images such as "QORGPLUS"). Names ignore
// letter case; registering a name again replaces its data.
void RegisterResource(std::string_view name, std::string data);
// Takes a named resource away; False when there was none.
bool UnregisterResource(std::string_view name);
const std::string* FindResourceData(std::string_view name);

// ---------------------------------------------------------------------------------------------
class TGraphic : public TPersistent {
  QOR_CLASS(TGraphic, TPersistent)
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetHeight(int v) = 0;
  bool Transparent() const noexcept { return FTransparent; }
  virtual void SetTransparent(bool v);
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool v) noexcept { FModified = v; }

  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  // EFOpenError / EFCreateError for files that cannot be opened.
  virtual void LoadFromFile(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName);

  TNotifyEvent OnChange;

 protected:
  friend class TCanvas;
  // Paints the graphic into r of the canvas.
  virtual void Draw(TCanvas* ACanvas, const TRect& r) = 0;
  virtual void Changed();

 private:
  bool FTransparent = false;
  bool FModified = false;
};

enum TTransparentMode : std::uint8_t { tmAuto, tmFixed };

class TBitmap : public TGraphic {
  QOR_CLASS(TBitmap, TGraphic)
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  // Draws into the image; made on first use.
  TCanvas* Canvas();
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int v) override { SetSize(v, Height()); }
  void SetHeight(int v) override { SetSize(Width(), v); }
  void SetSize(int width, int height);

  // tmAuto: the bottom-left pixel is the transparent colour; tmFixed: TransparentColor.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor v);  // clDefault returns to tmAuto
  TTransparentMode TransparentMode() const noexcept { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode v);

  // Reads PNG or BMP; EInvalidGraphic for anything else (the bitmap is left as it was).
  void LoadFromStream(TStream* Stream) override;
  // BMP.
  void SaveToStream(TStream* Stream) override;
  // As SaveToStream, but a name ending in ".png" is written as PNG.
  void SaveToFile(const std::string& FileName) override;
  void SaveToPngStream(TStream* Stream);
  // From the program's named resources; EResNotFound when there is no such name.
  void LoadFromResourceName(std::string_view Name);

  // The image behind the bitmap, for the backend (grabbing, drawing); ends drawing on the canvas.
  TRasterImage& Image();
  const TRasterImage& Image() const;
  // Replaces the image (the bitmap takes it).
  void SetImage(std::unique_ptr<TRasterImage> image);

 protected:
  void Draw(TCanvas* ACanvas, const TRect& r) override;
  void Changed() override;

 private:
  void EndDrawing();
  std::unique_ptr<TRasterImage> FImage;
  TCanvas* FCanvas = nullptr;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
};

// A bitmap that is written as PNG.
class TPortableNetworkGraphic : public TBitmap {
  QOR_CLASS(TPortableNetworkGraphic, TBitmap)
  TPortableNetworkGraphic() = default;
  void SaveToStream(TStream* Stream) override { SaveToPngStream(Stream); }
  void SaveToFile(const std::string& FileName) override { TGraphic::SaveToFile(FileName); }
};

class TPicture : public TPersistent {
  QOR_CLASS(TPicture, TPersistent)
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;  // a picture, a graphic or nil

  TGraphic* Graphic() const noexcept { return FGraphic; }
  void SetGraphic(TGraphic* v);  // copies v (nil empties the picture)
  // The graphic as a bitmap; an empty or other picture becomes an empty bitmap.
  TBitmap* Bitmap();
  int Width() const;
  int Height() const;
  // ".png" and ".bmp" (any letter case); another extension raises EInvalidGraphic.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  // PNG or BMP by their signature.
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream);

  TNotifyEvent OnChange;

 private:
  void GraphicChanged(TObject* Sender);
  void Take(TGraphic* g);
  TGraphic* FGraphic = nullptr;
};

// ---------------------------------------------------------------------------------------------
class TCustomImageList : public TComponent {
  QOR_CLASS(TCustomImageList, TComponent)
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;
  void Assign(TPersistent* Source) override;

  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  // A new size empties the list; EInvalidArgument for sizes below 1.
  void SetWidth(int v);
  void SetHeight(int v);
  void SetSize(int width, int height);
  // Room grows by this many images at a time.
  int AllocBy() const noexcept { return FAllocBy; }
  void SetAllocBy(int v);  // below 1 reads 1
  int Capacity() const noexcept { return FCapacity; }
  bool Masked() const noexcept { return FMasked; }
  void SetMasked(bool v) { FMasked = v; }
  int Count() const noexcept { return int(FImages.size()); }

  // Adds the image (a strip of Width-wide images adds each of them); mask pixels that are not
  // black are left out. Answers the index of the first image added. Nil or an empty image
  // raises EInvalidGraphic.
  int Add(TBitmap* Image, TBitmap* Mask);
  // As Add, with the pixels of MaskColor left out (clDefault: the image's bottom-left pixel).
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Insert(int Index, TBitmap* Image, TBitmap* Mask);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void Delete(int Index);  // EInvalidOperation out of range
  void Clear();
  // Copies image Index into Image (Width x Height); EInvalidOperation out of range.
  void GetBitmap(int Index, TBitmap* Image);
  // Draws image Index at (X, Y), greyed when not Enabled; an index out of range draws nothing
  // (toolbars name images that may be missing).
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  // A strip as added, kept while images cut from it are not yet wanted (images.cpp).
  struct TStrip;
  // An image of the list: cut from its strip the first time it is wanted, since a program adds
  // strips of hundreds of pictures at start-up and shows a few of them.
  struct TEntry {
    std::unique_ptr<TRasterImage> Image;  // nil until cut
    std::shared_ptr<const TStrip> Strip;
    int Index = 0;  // in the strip
  };
  void CheckIndex(int Index) const;
  std::vector<TEntry> Slice(TBitmap* Image, TBitmap* Mask, TColor maskColor);
  const TRasterImage& At(int Index);
  void Grow(int n);
  std::vector<TEntry> FImages;
  int FWidth = 16;
  int FHeight = 16;
  int FAllocBy = 4;
  int FCapacity = 0;
  bool FMasked = true;
};

class TImageList : public TCustomImageList {
  QOR_CLASS(TImageList, TCustomImageList)
  explicit TImageList(TComponent* AOwner) : TCustomImageList(AOwner) {}
};

}  // namespace qor
