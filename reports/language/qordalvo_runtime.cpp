#include "reports/language/qordalvo_runtime.h"

#include <array>

namespace qor {

namespace {

// Written as the engine has always shown them, misspellings and line breaks included: scripts
// and hosts compare these texts.
constexpr std::array<const char*, DalvoErrCodeCount> kPatternsUtf8 = {
    "Ошибка подготовки скрипта",
    "Неизвестный ключ \"%s\"",
    "В -GroupBy задано неизвестное имя поля: %s",
    "Индекс номера группировки %s в RefreshBy выходит за пределы массива",
    "Ошибка -RepBuild. Не указана основная SQL-таблица отчета!",
    "Не найдено ни одно известное поле в ключе -Cross: %s",
    "Не найдено поле в ключе -Cross: %s",
    "Не найдено поле %s в OrderBy в ключе -Cross",
    "Поле %s, заданное в OrderBy в ключе -Cross, не явлется Head-полем",
    "В -Cross Case неверно задан знак попадания в строке \"%s\"",
    "Не удалось создать каталог: %s",
    "Не удалось создать файл: %s",
    "Файл отчета %s занят и не может быть использован!\rОсвободите файл для использования, или "
    "поменяйте имя файла отчета!",
    "Ошибка: Не открыт запрос отчета!",
    "Ошибка номер %s открытия файла: %s\r\nВозможно файл заблокирован другой программой.",
    "Неправильно задан ключ -ColSpan %s,%s",
    "Не найдено продолжение ключа -Switch",
    "Переполнен стек вызова вложенных процедур -Sub \"%s\"",
    "Не верно задан формат отчета: %s",
    "Для поля %s указан неизвестный тип %s",
    "Ошибка: %s",
    "Не верный тип поля: %s",
    "В форматированной строке не найдено поле %s",
    "В формулах форматированной строки не может быть вложенных конструкций",
    "В форматированной строке не найдено начало для конструкции [&...]",
    "Не найдена таблица с псевдонимом \"%s\" при определении свойств поля с именем \"%s\"",
    "Ошибка в формуле: %s",
    "Не найден файл: %s",
    "Не найдена метка для перехода по -GoTo: %s",
    "Неизвестное поле \"%s\" в -ColOrder",
    "Некорректный номер Cross:%d в -ColOrder. Должен быть от %d до %d",
    "В -ColOrder в Cross:%d указано не верное Body-поле \"%s\"",
};

}  // namespace

const char* DalvoErrPattern(TDalvoErrCode code) {
  int i = static_cast<int>(code);
  if (i < 0 || i >= DalvoErrCodeCount) i = recGeneralError;
  return kPatternsUtf8[static_cast<std::size_t>(i)];
}

}  // namespace qor
