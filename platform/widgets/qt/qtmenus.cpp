// The program's executors of menus and common dialogs: Qt's own menu, file, colour and font
// dialog widgets, built from the model when they are shown.

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QPointer>

#include "platform/classes/strings.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/images.h"
#include "platform/widgets/qt/qtpainter.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/qt/qtbackend.h"

namespace qor {

namespace {

// The item's Click, if it still lives; what it raises goes to the application's handler.
void ClickItem(const TWeakRef& ref) {
  auto* it = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get()));
  // Enabled is asked again here because a posted click runs later than the menu was built, and the
  // item may have been disabled or freed since.
  if (!it || !it->Enabled()) return;
  // Qt calls this from its signal and timer dispatch, which exceptions must not cross, so they end
  // here.
  try {
    it->Click();
  } catch (...) {
    if (Application) Application->HandleException(it);
  }
}

// The item's image from its menu's image list; a null icon when there is none.
QIcon ItemIcon(TMenuItem* item) {
  TMenu* menu = item->GetParentMenu();
  TCustomImageList* images = menu ? menu->Images() : nullptr;
  // With three images the indexes 0 to 2 give an icon; any other index gives the null one.
  if (!images || item->ImageIndex() < 0 || item->ImageIndex() >= images->Count()) return QIcon();
  TAutoFree<TBitmap> b(New<TBitmap>());
  images->GetBitmap(item->ImageIndex(), b.get());
  return QIcon(QPixmap::fromImage(QtImageOf(b->Image())));
}

// Qt shows what follows the tab in the shortcut column, so "Open" with Ctrl+O becomes "Open", a
// tab and "Ctrl+O". It is text alone: no shortcut is set on the action, so Qt does not react to
// the key through it.
QString MenuText(const TMenuItem* item) {
  QString t = QString::fromStdString(item->Caption());
  if (item->ShortCut()) t += "\t" + QString::fromStdString(ShortCutToText(item->ShortCut()));
  return t;
}

// Fills a Qt menu from the item's sub-items; a sub-menu is filled when it opens (after its item's
// Click), so handlers that rebuild it are seen. Items are held weakly: a freed item just
// disappears from the answer. Without an answer slot (the menu bar), the chosen item's Click is
// posted to run once the menu has closed.
void Fill(QMenu* menu, TMenuItem* parent, TWeakRef* chosen) {
  menu->clear();
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu->addSeparator();
      continue;
    }
    TWeakRef ref(item);
    if (item->Count() > 0) {
      QMenu* sub = menu->addMenu(MenuText(item));
      sub->setEnabled(item->Enabled());
      // The lambda keeps the bare chosen pointer, so the slot it points to must outlive the menu;
      // Execute sees to that by its scopes.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, ref, chosen] {
        auto* it = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get()));
        if (!it) return;
        try {
          OpenSubMenu(it);
        } catch (...) {
          if (Application) Application->HandleException(it);
        }
        // The reference is read a second time because a handler run by OpenSubMenu may have freed
        // the item.
        if (auto* again = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get()))) Fill(sub, again, chosen);
      });
      continue;
    }
    QAction* a = menu->addAction(MenuText(item));
    a->setEnabled(item->Enabled());
    a->setIcon(ItemIcon(item));
    // The item's hint becomes the application's while the pointer rests on it.
    QObject::connect(a, &QAction::hovered, a, [ref] {
      if (auto* it = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get())))
        if (Application) Application->SetHint(it->Hint());
    });
    // Qt ignores setChecked on an action that is not checkable, hence the order. An unchecked
    // AutoCheck or RadioItem entry is made checkable too.
    if (item->Checked() || item->AutoCheck() || item->RadioItem()) {
      a->setCheckable(true);
      a->setChecked(item->Checked());
    }
    if (item->Default()) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    if (chosen) {
      // Records the choice without clicking; the item goes back to the caller of Execute.
      QObject::connect(a, &QAction::triggered, a, [ref, chosen] { *chosen = ref; });
    } else {
      // The zero timer fires from the event loop after the current handlers return. It is tied to
      // no object, so the click still runs if a refill deletes this action first.
      QObject::connect(a, &QAction::triggered, a, [ref] { QTimer::singleShot(0, [ref] { ClickItem(ref); }); });
    }
  }
}

class TQtMenuExecutor : public TMenuExecutor {
 public:
  TMenuItem* Execute(TPopupMenu* Menu, TPoint ScreenPos) override {
    // Declared outside the inner block so that it outlives the menu whose actions write to it; the
    // menu and its actions are gone before the answer is read.
    TWeakRef chosen;
    {
      QMenu menu;
      Fill(&menu, Menu->Items(), &chosen);
      // Runs a nested event loop until the menu closes, so other program code can run meanwhile
      // and may free items.
      menu.exec(QPoint(ScreenPos.X, ScreenPos.Y));
    }
    return static_cast<TMenuItem*>(static_cast<TObject*>(chosen.Get()));
  }
};

// Qt wants masks parted by spaces inside brackets and filters parted by two semicolons: the pair
// "Text" and "*.txt;*.log" becomes "Text (*.txt *.log)".
QString QtFilter(const TOpenDialog* d) {
  QStringList parts;
  for (auto& [desc, masks] : d->FilterPairs()) {
    QString m = QString::fromStdString(masks);
    m.replace(';', ' ');
    parts << QString::fromStdString(desc) + " (" + m + ")";
  }
  return parts.join(";;");
}

std::string TitleOf(const TCommonDialog* d) { return d->Title().empty() ? d->DefaultTitle() : d->Title(); }

bool ExecuteColor(TColorDialog* d) {
  // ColorToRGB comes first because ToQColor reads plain red, green and blue bytes, which a system
  // colour constant does not hold.
  QColorDialog dlg(ToQColor(ColorToRGB(d->Color())), QApplication::activeWindow());
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  dlg.setWindowTitle(QString::fromStdString(TitleOf(d)));
  if (dlg.exec() != QDialog::Accepted) return false;
  QColor c = dlg.selectedColor();
  d->SetColor(RGB(c.red(), c.green(), c.blue()));
  return true;
}

bool ExecuteFont(TFontDialog* d) {
  QFontDialog dlg(ToQFont(d->Font()->Data()), QApplication::activeWindow());
  dlg.setOption(QFontDialog::DontUseNativeDialog, true);
  dlg.setWindowTitle(QString::fromStdString(TitleOf(d)));
  if (dlg.exec() != QDialog::Accepted) return false;
  QFont f = dlg.selectedFont();
  TFont* font = d->Font();
  font->SetName(f.family().toStdString());
  // Qt answers -1 for a font sized in pixels, as ToQFont makes them; the model's font then keeps
  // its size.
  if (f.pointSize() > 0) font->SetSize(f.pointSize());
  // Built up from an empty set, so a style unticked in the dialog is also removed from the model's
  // font.
  TFontStyles style;
  if (f.bold()) style.Include(fsBold);
  if (f.italic()) style.Include(fsItalic);
  if (f.underline()) style.Include(fsUnderline);
  if (f.strikeOut()) style.Include(fsStrikeOut);
  font->SetStyle(style);
  return true;
}

class TQtDialogExecutor : public TDialogExecutor {
 public:
  // Picks the dialog by the model's class; a class that is none of the three gives false, the same
  // answer as a cancelled dialog. The model's fields are written after acceptance, so cancelling
  // leaves them unchanged.
  bool Execute(TCommonDialog* Dialog) override {
    if (auto* c = Cast<TColorDialog>(Dialog)) return ExecuteColor(c);
    if (auto* f = Cast<TFontDialog>(Dialog)) return ExecuteFont(f);
    auto* d = Cast<TOpenDialog>(Dialog);
    if (!d) return false;
    QFileDialog dlg(QApplication::activeWindow());
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    std::string title = d->Title().empty() ? d->DefaultTitle() : d->Title();
    dlg.setWindowTitle(QString::fromStdString(title));
    dlg.setNameFilter(QtFilter(d));
    QStringList filters = dlg.nameFilters();
    // FilterIndex counts from 1 and Qt's list from 0: index 2 selects filters[1]. An index outside
    // the list leaves Qt's own choice standing.
    if (d->FilterIndex() >= 1 && d->FilterIndex() <= filters.size()) dlg.selectNameFilter(filters[d->FilterIndex() - 1]);
    if (!d->InitialDir().empty()) dlg.setDirectory(QString::fromStdString(d->InitialDir()));
    // Comes after the directory, so a FileName with a full path decides which directory is shown.
    if (!d->FileName().empty()) dlg.selectFile(QString::fromStdString(d->FileName()));
    if (!d->DefaultExt().empty()) dlg.setDefaultSuffix(QString::fromStdString(d->DefaultExt()));
    if (d->IsSaveDialog()) {
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setFileMode(QFileDialog::AnyFile);
      // Qt asks before overwriting by default, so the question is switched off when the option is
      // absent.
      if (!d->Options().Contains(ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
      // Multiple selection is tested first and wins when both options are set; ExistingFiles
      // demands existing files as well. With neither option a name that does not exist is
      // accepted.
      dlg.setFileMode(d->Options().Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                      : d->Options().Contains(ofFileMustExist)  ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    }
    if (dlg.exec() != QDialog::Accepted) return false;
    for (const QString& f : dlg.selectedFiles()) d->Files()->Add(f.toStdString());
    int fi = int(filters.indexOf(dlg.selectedNameFilter()));
    // Back to counting from 1; a filter that is not in the list gives -1 and leaves FilterIndex
    // alone.
    if (fi >= 0) d->SetFilterIndex(fi + 1);
    return true;
  }
};

}  // namespace

// Can be called again whenever the main menu changes, since the bar is emptied first; a null menu
// leaves it empty.
void BuildMenuBar(QMenuBar* bar, TMainMenu* menu) {
  bar->clear();
  if (!menu) return;
  TMenuItem* root = menu->Items();
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->Visible() || item->IsLine()) continue;
    TWeakRef ref(item);
    if (item->Count() == 0) {
      // An entry without a menu acts at once, as the classic bar does.
      QAction* a = bar->addAction(QString::fromStdString(item->Caption()));
      a->setEnabled(item->Enabled());
      // Clicked directly, not posted, because no drop-down menu has to close first.
      QObject::connect(a, &QAction::triggered, a, [ref] { ClickItem(ref); });
      continue;
    }
    QMenu* sub = bar->addMenu(QString::fromStdString(item->Caption()));
    sub->setEnabled(item->Enabled());
    // The menu is empty until it is about to show, then filled anew at each opening, so changes in
    // the model are picked up without rebuilding the bar.
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, ref] {
      auto* it = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get()));
      if (!it) return;
      try {
        OpenSubMenu(it);
      } catch (...) {
        if (Application) Application->HandleException(it);
      }
      // The null answer slot makes Fill post the chosen item's Click, as no Execute is waiting for
      // it.
      if (auto* again = static_cast<TMenuItem*>(static_cast<TObject*>(ref.Get()))) Fill(sub, again, nullptr);
    });
  }
}

void InitQtExecutors() {
  // Static, since both executors stay registered by address after the call; calling again
  // registers the same two objects.
  static TQtMenuExecutor menus;
  static TQtDialogExecutor dialogs;
  SetMenuExecutor(&menus);
  SetDialogExecutor(&dialogs);
}

}  // namespace qor
