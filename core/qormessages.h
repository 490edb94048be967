#pragma once
// The one channel for questions and warnings to the user. Every box is also written as a line of
// a per-day log file with its answer; server error texts are rewritten into Russian explanations
// first; and a replaceable debug hook lets any part of the program trace into the same log.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/formatsettings.h"
#include "platform/widgets/msgboxflags.h"

namespace qor {

class Exception;
class ESqlError;
class TForm;
enum TMsgDlgType : std::uint8_t;
enum TMsgDlgBtn : std::uint8_t;
template <class E>
class TSet;
using TMsgDlgButtons = TSet<TMsgDlgBtn>;


// Standard texts of the message-dialog vocabulary.
namespace msgtexts {
inline constexpr const char* smsgdlgwarning = "Предупреждение";
inline constexpr const char* smsgdlgerror = "Ошибка";
inline constexpr const char* smsgdlginformation = "Информация";
inline constexpr const char* smsgdlgconfirm = "Вопрос пользователю";
inline constexpr const char* smsgdlgyes = "&Да";
inline constexpr const char* smsgdlgno = "&Нет";
inline constexpr const char* smsgdlgok = "OK";
inline constexpr const char* smsgdlgcancel = "Отменить";
inline constexpr const char* smsgdlgabort = "&Прервать";
inline constexpr const char* smsgdlgretry = "&Повторить";
inline constexpr const char* smsgdlgignore = "&Игнорировать";
inline constexpr const char* smsgdlgall = "&Для всех";
inline constexpr const char* smsgdlgnotoall = "Н&ет для всех";
inline constexpr const char* smsgdlgyestoall = "Д&а для всех";
inline constexpr const char* smsgdlghelp = "&Помощь";
inline constexpr const char* smsgdlgclose = "&Закрыть";
}  // namespace msgtexts

// Shows a modal box and answers the button pressed. The unit's start-up installs the box of the
// application (a message dialog with the captions and button texts above, IDCANCEL when closed);
// another handler may replace it. Without an application, or with no handler at all, a box
// raises EInvalidOperation naming its caption and text, so an unanswered box never hangs.
using TMessageBoxFunc = std::function<int(const std::string& Text, const std::string& Caption, int Flags)>;
// Returns the handler it replaces.
TMessageBoxFunc SetMessageBoxHandler(TMessageBoxFunc Handler);
// Ends the application after the user declined to continue: by default the application's
// Terminate (the process exits when there is no application).
using TTerminateFunc = std::function<void()>;
TTerminateFunc SetTerminateHandler(TTerminateFunc Handler);

// A simple box with an OK button, not logged.
void ShowMessage(const std::string& Text);
int MessageBoxLogged(const std::string& Text, const std::string& Caption, int Flags);
int AskYesNoCancel(const std::string& Text);
int AskYesNo(const std::string& Text);
int ShowWarning(const std::string& Text);
int ShowUserWarning(const std::string& Text);
// 0 and no box when E is nil. Switches the debug hook to the log first.
int ShowExceptionWarning(const std::string& Context, const Exception* E);
// 0 and no box when ServerText is empty. Switches the debug hook to the log first.
int ShowServerErrorWarning(const std::string& Context, const std::string& ServerText);
// The explanation, a line break and "Продолжить выполнение программы?"; No ends the application.
int AskContinueAfterException(const std::string& Context, const Exception* E);

// The run-time library's message dialog with this unit's caption and button texts, shown modally;
// logged with its caption, code 0 and the modal result, which it answers.
int MessageDialogLogged(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
int ConfirmYesNoCancel(const std::string& Msg);
int ConfirmYesNo(const std::string& Msg);
// The caption of a dialog type and the text of a button in this unit's vocabulary.
std::string MsgDlgTypeText(TMsgDlgType DlgType);
std::string MsgDlgButtonText(TMsgDlgBtn Button);
// Gives the buttons of a message dialog (named after their kind) this unit's texts.
void ApplyMsgDlgTexts(TForm* Dialog);
// The box that the unit's start-up installs: flags decide the buttons, the icon the dialog type.
int ApplicationMessageBox(const std::string& Text, const std::string& Caption, int Flags);

// Context when E is nil, else ExplainServerError (Context, ServerErrorText (E)).
std::string ExceptionText(const std::string& Context, const Exception* E);
// The server's error of a kind the user can act on (a duplicate, a missing reference, an empty
// required field, a failed check, a refusal of rights, a time-out, a conflict with another user,
// a value too long or not of its type, a login past the server's connection limits), told by its SQLSTATE in one Russian sentence that names
// the table, column or constraint where the server gives them. Empty for any other error, and for
// a server text already in Russian (our own procedures raise theirs so).
std::string ExplainSqlState(const ESqlError& E);
// E's message as the user is to see it: ExplainSqlState's sentence when there is one.
std::string ServerErrorText(const Exception& E);
// For a window of its own (a report's run log): writes E's text to the log when the user is shown
// it explained (LogLibraryLines), and answers ExceptionText ("", E).
std::string ShownExceptionText(const Exception& E);
// Joins Context and the server text and replaces the first occurrence of each known server phrase
// with its explanation.
// A text of the client library saying the server cannot be reached or the line broke is
// replaced as a whole by a Russian explanation (the lines before the library's, ours, are kept
// instead when there are any).
std::string ExplainServerError(const std::string& Context, const std::string& ServerText);
// That explanation; empty when the text is no such failure.
std::string ExplainConnectionFailure(const std::string& ServerText);
// Writes a server text that the boxes show only explained to the log, as it came.
void LogLibraryLines(const std::string& ServerText);
void LogLibraryLines(const Exception& E);
void ReplaceFirst(std::string& S, const std::string& Find, const std::string& Repl);

// The log. LogFileName is " " until the first write names it, "" when logging is off for the run.
// A file five or more days old is started afresh, otherwise lines are appended. The file lives in
// the shared temporary folder: it is opened without following links, created for its owner only,
// and a file of another user is left alone. Writing never raises.
extern std::string LogFileName;
extern double LogStartTime;
void WriteLog(const std::string& Text, const std::string& Caption, int Code, int Answer);

using TDebugProc = void (*)(const char* Text);
extern TDebugProc DebugProc;
void NoDebug(const char* Text);
void DebugLog(const char* Text);
void LogText(const std::string& Text, const std::string& Caption);
bool IsDebugOn();

// The unit's copy of the format settings (the shell copies the run-time library's at start).
extern TFormatSettings MsgFormatSettings;

// Unit start-up: the debug hook does nothing; the application's box and terminate are installed.
void InitQorMessagesUnit();

}  // namespace qor
