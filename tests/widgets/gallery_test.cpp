/*
 * Exercises the widget library end to end: controls are built in code or read from form texts,
 * driven with simulated typing, key presses and clicks, and checked through their properties and
 * through pictures. Three of the later tests hold the layout of a realistic dialog and the last a
 * form with a wide mix of controls; each passes its text to ReadForm and picks the controls out by
 * name and class with Find. Whatever a run or a picture depends on is set up first: the answer to
 * a modal dialog before ShowModal, paint handlers and check marks before the form is grabbed.
 */
#include <QImage>

#include "platform/classes/classbuilder.h"
#include "platform/classes/formtext.h"
#include "platform/classes/registry.h"
#include "platform/widgets/buttons.h"
#include "platform/widgets/checklst.h"
#include "platform/widgets/comctrls.h"
#include "platform/widgets/commdlg.h"
#include "platform/widgets/extctrls.h"
#include "platform/widgets/mask.h"
#include "platform/widgets/menus.h"
#include "tests/testing/errors.h"
#include "tests/testing/handlers.h"
#include "tests/widgets/fixture.h"

namespace qor::test {
namespace {

using namespace qor::testing;

// Builds a bare form and lets the text fill in its properties and child components, so the whole
// layout comes from the text. No test here deletes the returned form; it is created with
// Application as its owner.
TForm* ReadForm(const char* text) {
  auto* f = New<TForm>(Application, 0);
  // The form itself is the root of the read: the outer object of the text lands in f instead of in
  // a new form. Components nested at any depth can afterwards be found by name from f, as
  // PasswordEdit is although it sits inside FormPanel.
  ReadComponentFromText(text, f);
  return f;
}

// Looks a component up by name and checks its class in one step. It throws rather than returning
// null, so callers can chain on the result without a check, as in Find<TPanel>(f,
// "BottomPanel")->Top(), and a misspelt name or a changed class in a form text is reported with
// the name that failed.
template <class T>
T* Find(TComponent* root, const char* name) {
  auto* c = Cast<T>(root->FindComponent(name));
  if (!c) throw EInvalidOperation(std::string("No component ") + name + " of the expected class");
  return c;
}

// Follows one edit through the life of a mask: empty, filled by typing, made incomplete, set from
// code and finally unmasked. EditText is what the user sees, with literals and blanks; GetText is
// the value, whose literals depend on the mask's second field.
TEST_F(WidgetTest, MaskedEditsPlaceTypedCharactersByTheirMask) {
  TForm* f = NewForm();
  f->Show();
  auto* e = Add<TMaskEdit>(f, "E");
  // The mask has three fields split by semicolons. The first asks for two letters, forced to upper
  // case by ">", then a dash and four digits; the 0 keeps literals out of GetText; the last gives
  // the character shown for an unfilled position.
  e->SetEditMask(">LL-0000;0;_");
  EXPECT_EQ(e->EditText(), "__-____");
  EXPECT_TRUE(e->IsMasked());
  e->SetSelStart(0);
  // Traced through the mask, the two letters fill positions 0 and 1 in upper case, "1" passes over
  // the dash to position 3, "x" is refused where a digit is required, "2" goes to position 4, the
  // typed dash takes no digit position, and "3" and "4" fill 5 and 6.
  TypeText(e, "ав1x2-34");  // a refused character changes nothing; a typed literal is skipped
  EXPECT_EQ(e->EditText(), "АВ-1234");
  EXPECT_EQ(e->GetText(), "АВ1234");
  // The caret stands after the last digit, so Backspace empties position 6. The place is not
  // removed: it shows the blank character again and the length stays at seven.
  PressKey(e, VK_BACK);
  EXPECT_EQ(e->EditText(), "АВ-123_");
  // All four digits are required, so the one blank left by Backspace makes validation throw. The
  // message counts positions from 1 while SelStart counts from 0, which is why position 7 here and
  // caret 6 below name the same place.
  EXPECT_EQ(ErrorOf<EDBEditError>([&] { e->ValidateEdit(); }),
            "Invalid input value at position 7. Use escape key to abandon changes");
  EXPECT_EQ(e->SelStart(), 6) << "the caret goes to the missing position";
  // The value is given without the dash because the mask does not save literals; the edit puts the
  // dash back when it lays the characters out.
  e->SetMaskedText("XY9876");
  EXPECT_EQ(e->EditText(), "XY-9876");
  // Removing the mask must leave the plain value behind, with neither the dash nor any blank
  // characters of the former layout.
  e->SetEditMask("");
  EXPECT_EQ(e->GetText(), "XY9876");
}

// The login panel: a fixed layout with an editable combo of user names and a password edit.
const char* const kLoginText = R"(object PassForm: TForm
  Left = 300
  Top = 200
  BorderIcons = []
  BorderStyle = bsNone
  Caption = 'Идентификация пользователя'
  ClientHeight = 320
  ClientWidth = 400
  Color = 16250312
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 13
  object FormPanel: TPanel
    Left = 0
    Top = 0
    Width = 400
    Height = 320
    Align = alClient
    BevelOuter = bvNone
    Color = 16250312
    TabOrder = 0
    object TopPanel: TPanel
      Left = 0
      Top = 0
      Width = 400
      Height = 50
      Align = alTop
      BevelOuter = bvNone
      Color = 11045945
      TabOrder = 0
      object Image1: TImage
        Left = 8
        Top = 9
        Width = 32
        Height = 32
      end
      object Label3: TLabel
        Left = 48
        Top = 16
        Caption = 'Velmark'
        Font.Style = [fsBold]
        ParentFont = False
      end
    end
    object Label4: TLabel
      Left = 24
      Top = 70
      Width = 350
      Height = 32
      AutoSize = False
      Caption = 'Для начала работы с компонентами введите имя, фамилию и пароль'
      WordWrap = True
    end
    object Label2: TLabel
      Left = 24
      Top = 124
      Caption = 'Пользователь:'
    end
    object UserNameComboBox: TComboBox
      Left = 130
      Top = 120
      Width = 240
      Height = 21
      TabOrder = 1
    end
    object Label1: TLabel
      Left = 24
      Top = 164
      Caption = 'Пароль:'
    end
    object PasswordEdit: TEdit
      Left = 130
      Top = 160
      Width = 240
      Height = 21
      PasswordChar = '*'
      TabOrder = 2
    end
    object ChangePassword: TCheckBox
      Left = 130
      Top = 196
      Width = 200
      Height = 17
      Caption = '- сменить пароль'
      TabOrder = 3
      Visible = False
    end
    object BottomPanel: TPanel
      Left = 0
      Top = 270
      Width = 400
      Height = 50
      Align = alBottom
      BevelOuter = bvNone
      Color = 11045945
      TabOrder = 4
      object OKBtn: TBitBtn
        Left = 210
        Top = 12
        Width = 80
        Height = 26
        Caption = 'OK'
        Default = True
        ModalResult = 1
        TabOrder = 0
      end
      object CancelBtn: TBitBtn
        Left = 300
        Top = 12
        Width = 80
        Height = 26
        Cancel = True
        Caption = 'Отмена'
        ModalResult = 2
        TabOrder = 1
      end
    end
  end
end
)";

// Loads the login layout and runs it modally, with the user's part played by a callback: text
// typed into the password edit, then Enter.
TEST_F(WidgetTest, TheLoginPanelLoadsAndAnswersAsADialog) {
  TForm* f = ReadForm(kLoginText);
  auto* users = Find<TComboBox>(f, "UserNameComboBox");
  auto* pass = Find<TEdit>(f, "PasswordEdit");
  // The comma text makes two list entries. The text set next matches the first one, but the combo
  // box has the default editable style, so its text is a value of its own.
  users->Items()->SetCommaText("kwt,ivanov");
  users->SetText("kwt");
  // 270 is both the Top written in the text and the place bottom alignment gives: a client height
  // of 320 less the panel's height of 50. Changing one of these numbers in the text means changing
  // the others.
  EXPECT_EQ(Find<TPanel>(f, "BottomPanel")->Top(), 270);
  EXPECT_FALSE(Find<TCheckBox>(f, "ChangePassword")->Visible());
  // Chosen before the dialog runs so that it opens with the password edit active instead of the
  // first control in tab order.
  f->SetActiveControl(pass);
  // Has to be registered before ShowModal, which does not return until the dialog gets a modal
  // result. Capturing by reference is enough, since the callback runs while this function is still
  // waiting inside ShowModal.
  AnswerModal([&](TCustomForm*) {
    TypeText(pass, "секрет");
    // Enter in a single-line edit presses the form's default button. That is OKBtn, whose
    // ModalResult of 1 is mrOk, so this key is what ends the dialog.
    PressKey(pass, VK_RETURN);
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // PasswordChar changes only what is drawn; the text read back is what was typed. The form
  // outlives its modal run, so its controls can still be read and pictured here.
  EXPECT_EQ(pass->GetText(), "секрет");
  EXPECT_EQ(users->GetText(), "kwt");
  EXPECT_TRUE(SaveFormImage(f, "login_panel.png"));
}

// The options dialog: three-state check boxes and two-column radio groups.
const char* const kOptionsText = R"(object OpForm: TForm
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Параметры'
  ClientHeight = 330
  ClientWidth = 360
  Color = 16250312
  Position = poScreenCenter
  ShowInTaskBar = False
  object QORPanel4: TGroupBox
    Left = 8
    Top = 4
    Width = 344
    Height = 100
    Caption = '&'
    object RefreshTreeCB: TCheckBox
      Left = 8
      Top = 16
      Width = 320
      Height = 17
      AllowGrayed = True
      Caption = 'Обновлять дерево при сохранении'
      State = cbGrayed
    end
    object RefreshTreeRG: TRadioGroup
      Left = 8
      Top = 36
      Width = 328
      Height = 58
      Caption = 'Обновлять дерево:'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
    end
  end
  object QORPanel3: TGroupBox
    Left = 8
    Top = 110
    Width = 344
    Height = 170
    Caption = '&'
    object AutosaveCB: TCheckBox
      Left = 8
      Top = 16
      Width = 320
      Height = 17
      Caption = 'Всегда сохранять транзакцию'
      Checked = True
      State = cbChecked
    end
    object AutosaveConfirmCB: TCheckBox
      Left = 8
      Top = 36
      Width = 320
      Height = 17
      AllowGrayed = True
      Caption = 'Сохранять с подтверждением'
      Checked = True
      State = cbChecked
    end
    object AutosaveRG: TRadioGroup
      Left = 8
      Top = 60
      Width = 328
      Height = 100
      Caption = 'Сохранять:'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
    end
  end
  object ButtomPanel: TPanel
    Left = 0
    Top = 290
    Width = 360
    Height = 40
    Align = alBottom
    BevelOuter = bvNone
    object OkBtn: TButton
      Left = 190
      Top = 8
      Width = 75
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
    end
    object CancelBtn: TButton
      Left = 275
      Top = 8
      Width = 75
      Height = 25
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
    end
  end
  object AutosaveTimer: TTimer
    Enabled = False
    Interval = 10000
  end
end
)";

// Checks the state as loaded first, and only then shows the form and clicks, because the clicks
// change the box that the first expectations read.
TEST_F(WidgetTest, TheOptionsFormLoadsWithThreeStateBoxesAndTwoColumnGroups) {
  TForm* f = ReadForm(kOptionsText);
  auto* tree = Find<TCheckBox>(f, "RefreshTreeCB");
  auto* rg = Find<TRadioGroup>(f, "AutosaveRG");
  EXPECT_EQ(tree->State(), cbGrayed);
  EXPECT_TRUE(Find<TCheckBox>(f, "AutosaveCB")->Checked());
  // In this text ItemIndex stands before Items.Strings, so the index is read while the group is
  // still empty. It must be kept until the items arrive and not be dropped as out of range.
  EXPECT_EQ(rg->ItemIndex(), 0);
  // An assertion rather than an expectation, because the lines below index the buttons up to 3 and
  // must not run on a shorter group.
  ASSERT_EQ(rg->ButtonCount(), 6);
  EXPECT_TRUE(rg->Buttons(0)->Checked());
  // Items fill the columns downwards: six items in two columns give rows of 0 and 3, 1 and 4, 2
  // and 5. Button 3 therefore heads the second column, level with button 0; filling row by row
  // would put it one row lower.
  EXPECT_EQ(rg->Buttons(3)->Top(), rg->Buttons(0)->Top()) << "two columns of three";
  f->Show();
  // The user's clicks cycle a three-state box: grayed -> checked -> unchecked -> grayed.
  ClickAt(tree, Point(6, 8));
  // Each click moves on from the state the previous one left, so the three clicks cannot be
  // reordered. The grayed step exists for the user only because the text sets AllowGrayed; the
  // third click returns the box to its loaded state, which is also the state in the saved picture.
  EXPECT_EQ(tree->State(), cbChecked);
  ClickAt(tree, Point(6, 8));
  EXPECT_EQ(tree->State(), cbUnchecked);
  ClickAt(tree, Point(6, 8));
  EXPECT_EQ(tree->State(), cbGrayed);
  EXPECT_TRUE(SaveFormImage(f, "options_form.png"));
}

// A report dialog laid out as the dialog fields are: right-justified wrapping captions of at most
// 250 pixels beside a masked edit, a radio group, a pick-only combo box, an owner-drawn check
// list box and a separator line.
const char* const kReportDialogText = R"(object ReportDialog: TForm
  BorderStyle = bsDialog
  Caption = 'Параметры отчёта'
  ClientHeight = 420
  ClientWidth = 520
  KeyPreview = True
  Position = poScreenCenter
  object Cell1: TPanel
    Left = 8
    Top = 8
    Width = 500
    Height = 40
    BevelOuter = bvNone
    object Cap1: TLabel
      Left = 0
      Top = 0
      Width = 250
      Alignment = taRightJustify
      Caption = 'Дата начала периода, за который строится отчёт о движении средств'
      Font.Style = [fsBold]
      ParentFont = False
      WordWrap = True
      Constraints.MaxWidth = 250
    end
    object Edit1: TMaskEdit
      Left = 258
      Top = 4
      Width = 200
      Height = 21
      EditMask = '!99/99/0000;1;_'
      Text = '01.01.2024'
    end
  end
  object Cell2: TRadioGroup
    Left = 8
    Top = 60
    Width = 400
    Height = 64
    Caption = 'Группировка'
    Columns = 3
    Items.Strings = (
      'По дням'
      'По неделям'
      'По месяцам')
    ItemIndex = 2
  end
  object Cell3: TComboBox
    Left = 258
    Top = 136
    Width = 200
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      'Рубли'
      'Доллары')
  end
  object Cell4: TCheckListBox
    Left = 258
    Top = 170
    Width = 200
    Height = 100
    Style = lbOwnerDrawVariable
    Items.Strings = (
      'Приход'
      'Расход'
      'Остаток')
  end
  object Line1: TShape
    Left = 8
    Top = 290
    Width = 1
    Height = 1
    Brush.Color = 8421504
    Pen.Color = 8421504
  end
end
)";

// Checks what the text leaves to the controls to work out, such as the caption's height and the
// combo box's empty selection, then does from code what the text cannot hold: the measuring
// handler and the final length of the line.
TEST_F(WidgetTest, AReportDialogLaidOutAsTheDialogFieldsLoads) {
  TForm* f = ReadForm(kReportDialogText);
  auto* cap = Find<TLabel>(f, "Cap1");
  EXPECT_EQ(cap->Width(), 250);
  // The text gives Cap1 no Height, so the label has to find it by wrapping the caption at 250
  // pixels. Anything taller than one line of the same font proves the wrap; "Wg" is a sample with
  // a tall letter and a descender.
  EXPECT_GT(cap->Height(), MeasureText(cap->Font(), "Wg").cy) << "the caption wraps onto several lines";
  auto* edit = Find<TMaskEdit>(f, "Edit1");
  // The second mask field is 1 here, so the separators are part of the text, unlike in the first
  // test. The expectation holds only while the date separator in the settings is a dot.
  EXPECT_EQ(edit->EditText(), "01.01.2024") << "the mask's \"/\" is the date separator of the settings";
  EXPECT_EQ(Find<TRadioGroup>(f, "Cell2")->ItemIndex(), 2);
  auto* combo = Find<TComboBox>(f, "Cell3");
  // The text names neither an ItemIndex nor a Text, and a pick-only combo box must not select its
  // first item by itself.
  EXPECT_EQ(combo->ItemIndex(), -1);
  auto* list = Find<TCheckListBox>(f, "Cell4");
  // Item heights are asked for through this event because the list has the lbOwnerDrawVariable
  // style. The handler answers through its reference parameter, so it must be attached before the
  // loop below: three items at 20 pixels make 60.
  list->OnMeasureItem = Handler<TMeasureItemEvent>([](TWinControl*, int, int& h) { h = 20; });
  int total = 0;
  for (int i = 0; i < list->Count(); ++i) total += list->MeasuredHeight(i);
  EXPECT_EQ(total, 60) << "the list's height sums the measured items";
  auto* line = Find<TShape>(f, "Line1");
  line->SetWidth(300);
  EXPECT_EQ(line->Pen()->Color(), TColor(8421504));
  f->Show();
  EXPECT_TRUE(SaveFormImage(f, "report_dialog.png"));
}

// Every class of this library in one form text, grabbed into a picture.
const char* const kGalleryText = R"(object Gallery: TForm
  Left = 0
  Top = 0
  Caption = 'Галерея'
  ClientHeight = 560
  ClientWidth = 760
  Menu = MainMenu1
  PopupMenu = PopupMenu1
  PixelsPerInch = 96
  TextHeight = 13
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 760
    Height = 26
    ButtonWidth = 70
    ShowCaptions = True
    List = True
    object ToolButton1: TToolButton
      Left = 0
      Top = 0
      Caption = 'Создать'
    end
    object ToolButton2: TToolButton
      Left = 70
      Top = 0
      Style = tbsSeparator
    end
    object ToolButton3: TToolButton
      Left = 78
      Top = 0
      Caption = 'Вид'
      Style = tbsDropDown
      DropdownMenu = PopupMenu1
    end
    object ToolButton4: TToolButton
      Left = 170
      Top = 0
      Caption = 'Сетка'
      Style = tbsCheck
      Down = True
    end
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 541
    Width = 760
    Height = 19
    Panels = <
      item
        Text = 'Пользователь: kwt'
        Width = 160
      end
      item
        Text = 'Записей: 42'
        Width = 120
      end
      item
        Text = 'Готово'
      end>
  end
  object Left1: TPanel
    Left = 0
    Top = 26
    Width = 250
    Height = 515
    Align = alLeft
    BevelOuter = bvNone
    object Label1: TLabel
      Left = 8
      Top = 8
      Caption = 'Фамилия:'
    end
    object Edit1: TEdit
      Left = 80
      Top = 4
      Width = 160
      Height = 21
      Text = 'Иванов'
    end
    object MaskEdit1: TMaskEdit
      Left = 80
      Top = 30
      Width = 160
      Height = 21
      EditMask = '!99/99/0000;1;_'
      Text = '12/12/2026'
    end
    object Memo1: TMemo
      Left = 8
      Top = 58
      Width = 232
      Height = 60
      Lines.Strings = (
        'Первая строка'
        'Вторая строка')
      ScrollBars = ssVertical
    end
    object CheckBox1: TCheckBox
      Left = 8
      Top = 124
      Width = 110
      Height = 17
      Caption = 'Отмечен'
      State = cbChecked
    end
    object CheckBox2: TCheckBox
      Left = 124
      Top = 124
      Width = 116
      Height = 17
      AllowGrayed = True
      Caption = 'Не определён'
      State = cbGrayed
    end
    object RadioButton1: TRadioButton
      Left = 8
      Top = 146
      Width = 110
      Height = 17
      Caption = 'Выбран'
      Checked = True
    end
    object RadioGroup1: TRadioGroup
      Left = 8
      Top = 168
      Width = 232
      Height = 64
      Caption = 'Период'
      Columns = 2
      ItemIndex = 1
      Items.Strings = (
        'День'
        'Неделя'
        'Месяц'
        'Год')
    end
    object ComboBox1: TComboBox
      Left = 8
      Top = 238
      Width = 232
      Height = 21
      Items.Strings = (
        'Москва'
        'Казань')
      Text = 'Москва'
    end
    object ListBox1: TListBox
      Left = 8
      Top = 264
      Width = 110
      Height = 90
      Items.Strings = (
        'Январь'
        'Февраль'
        'Март'
        'Апрель'
        'Май'
        'Июнь'
        'Июль')
      ItemIndex = 1
    end
    object CheckListBox1: TCheckListBox
      Left = 124
      Top = 264
      Width = 116
      Height = 90
      Items.Strings = (
        'Приход'
        'Расход')
    end
    object GroupBox1: TGroupBox
      Left = 8
      Top = 360
      Width = 232
      Height = 80
      Caption = 'Кнопки'
      object Button1: TButton
        Left = 8
        Top = 20
        Width = 70
        Height = 25
        Caption = 'Кнопка'
      end
      object BitBtn1: TBitBtn
        Left = 84
        Top = 20
        Width = 70
        Height = 25
        Caption = 'OK'
        Kind = bkOK
      end
      object SpeedButton1: TSpeedButton
        Left = 160
        Top = 20
        Width = 60
        Height = 25
        Caption = 'Быстро'
        GroupIndex = 1
        Down = True
      end
    end
    object ProgressBar1: TProgressBar
      Left = 8
      Top = 448
      Width = 232
      Height = 16
      Position = 60
    end
    object ScrollBar1: TScrollBar
      Left = 8
      Top = 470
      Width = 232
      Height = 17
      Position = 30
    end
  end
  object Splitter1: TSplitter
    Left = 250
    Top = 26
    Height = 515
    Beveled = True
  end
  object PageControl1: TPageControl
    Left = 253
    Top = 26
    Width = 507
    Height = 515
    ActivePage = TabSheet1
    Align = alClient
    object TabSheet1: TTabSheet
      Caption = 'Фигуры'
      object Bevel1: TBevel
        Left = 8
        Top = 8
        Width = 150
        Height = 60
      end
      object Shape1: TShape
        Left = 170
        Top = 8
        Width = 60
        Height = 60
        Brush.Color = clYellow
        Shape = stCircle
      end
      object Shape2: TShape
        Left = 240
        Top = 8
        Width = 100
        Height = 60
        Brush.Color = clSkyBlue
        Pen.Color = clNavy
      end
      object Image1: TImage
        Left = 350
        Top = 8
        Width = 60
        Height = 60
      end
      object PaintBox1: TPaintBox
        Left = 8
        Top = 80
        Width = 150
        Height = 60
      end
      object MonthCalendar1: TMonthCalendar
        Left = 170
        Top = 80
        Width = 260
        Height = 190
      end
      object ScrollBox1: TScrollBox
        Left = 8
        Top = 280
        Width = 250
        Height = 100
        object Label2: TLabel
          Left = 4
          Top = 4
          Caption = 'Прокручиваемая область'
        end
        object Panel2: TPanel
          Left = 4
          Top = 150
          Width = 100
          Height = 30
          Caption = 'Внизу'
        end
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'Вторая'
    end
    object TabSheet3: TTabSheet
      Caption = 'Скрытая'
      TabVisible = False
    end
  end
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&Файл'
      object Open1: TMenuItem
        Caption = '&Открыть...'
        ShortCut = 16463
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'В&ыход'
      end
    end
  end
  object PopupMenu1: TPopupMenu
    object Grid1: TMenuItem
      Caption = 'Сетка'
      Checked = True
      AutoCheck = True
    end
    object Default1: TMenuItem
      Caption = 'Обновить'
      Default = True
    end
  end
  object OpenDialog1: TOpenDialog
    DefaultExt = 'frm'
    Filter = 'Отчёты|*.frm|Все файлы|*.*'
    Options = [ofHideReadOnly, ofFileMustExist, ofEnableSizing]
  end
  object SaveDialog1: TSaveDialog
    Options = [ofOverwritePrompt, ofHideReadOnly]
  end
end
)";

// Covers what only a mixed form shows: references between components, collections, menus, hidden
// pages and dialogs. It then compares single pixels of the grabbed picture with positions worked
// out from the form text.
TEST_F(WidgetTest, TheGalleryOfEveryControlIsReadFromAFormTextAndGrabbed) {
  TForm* f = ReadForm(kGalleryText);
  // Attached before the grab, since a paint box keeps no picture of its own and shows only what
  // this handler draws each time. The fill comes first because it would cover the line and the
  // text. The cast relies on the handler being attached to this one paint box.
  Find<TPaintBox>(f, "PaintBox1")->OnPaint = Handler<TNotifyEvent>([](TObject* s) {
    auto* pb = static_cast<TPaintBox*>(s);
    pb->Canvas()->Brush()->SetColor(clWhite);
    pb->Canvas()->FillRect(pb->ClientRect());
    pb->Canvas()->Pen()->SetColor(clRed);
    pb->Canvas()->MoveTo(0, 0);
    pb->Canvas()->LineTo(pb->Width(), pb->Height());
    pb->Canvas()->TextOut(8, 40, "Рисунок");
  });
  TCanvas* ic = Find<TImage>(f, "Image1")->GetCanvas();  // an empty picture gets a bitmap
  ic->Brush()->SetColor(clGreen);
  // Covers the whole 60 by 60 image of the form text, so the pixel tested at its centre at the end
  // is certain to be green.
  ic->FillRect(Rect(0, 0, 60, 60));
  // The form's Menu property comes at the top of the text, long before MainMenu1 is declared, so
  // the reader must remember the name and resolve it once the component exists.
  EXPECT_EQ(f->Menu(), Find<TMainMenu>(f, "MainMenu1"));
  // The path joins captions level by level with "|" and leaves out the "&" accelerator marks, so
  // the two captions match without them; the trailing dots still count.
  EXPECT_EQ(Find<TMainMenu>(f, "MainMenu1")->FindItem("Файл|Открыть..."), Find<TMenuItem>(f, "Open1"));
  EXPECT_EQ(Find<TPageControl>(f, "PageControl1")->PageCount(), 3);
  // A sheet with TabVisible off still counts among the three pages above but has no place in the
  // tab row, hence -1.
  EXPECT_EQ(Find<TTabSheet>(f, "TabSheet3")->TabIndex(), -1);
  // The separator is a button too, so it is part of the four.
  EXPECT_EQ(Find<TToolBar>(f, "ToolBar1")->ButtonCount(), 4);
  EXPECT_EQ(Find<TStatusBar>(f, "StatusBar1")->Panels()->Count(), 3);
  EXPECT_EQ(Find<TMemo>(f, "Memo1")->Lines()->Count(), 2);
  EXPECT_EQ(Find<TListBox>(f, "ListBox1")->ItemIndex(), 1);
  // The set in the text replaces the default options instead of adding to them, so an extra flag
  // left over from the defaults would fail this comparison.
  EXPECT_EQ(Find<TOpenDialog>(f, "OpenDialog1")->Options(),
            (TOpenOptions{ofHideReadOnly, ofFileMustExist, ofEnableSizing}));
  f->Show();
  // Check marks are not part of this form text; setting one before the grab puts a ticked item
  // into the picture.
  Find<TCheckListBox>(f, "CheckListBox1")->SetChecked(0, true);
  QImage img = GrabForm(f);
  // The size equals ClientWidth by ClientHeight of the text, even though the menu bar is inside
  // the picture.
  EXPECT_EQ(img.size(), QSize(760, 560));
  EXPECT_TRUE(img.save("gallery_form.png", "PNG"));
  // Painted controls are where the form text put them: the yellow circle and the green image.
  TTabSheet* sheet = Find<TTabSheet>(f, "TabSheet1");
  // Shape positions in the text are relative to their tab sheet, so the sheet's corner is first
  // translated into the form's client coordinates, which start below the menu bar. The next line
  // shifts it to picture coordinates.
  TPoint origin = sheet->ClientToParent(Point(0, 0), f);
  origin.Y += f->MenuBarHeight();  // the picture holds the menu bar too
  // With a height of zero the shift above would do nothing and the pixel checks would no longer
  // prove that the menu bar is accounted for.
  EXPECT_GT(f->MenuBarHeight(), 0);
  // The centre of Shape1: Left 170 and Top 8 plus half of its 60 pixels give 200 and 38. The
  // centre stays clear of the outline and of the corners that the circle leaves unpainted.
  EXPECT_EQ(img.pixelColor(origin.X + 200, origin.Y + 38), QColor(Qt::yellow));
  // The centre of Image1 found the same way: 350 + 30 = 380 and 8 + 30 = 38. The colour is clGreen
  // as filled above, a half-bright green and not Qt::green.
  EXPECT_EQ(img.pixelColor(origin.X + 380, origin.Y + 38), QColor(0, 128, 0));
}

}  // namespace
}  // namespace qor::test
