// The run loop and the direct-mode loop, run in-process with and without the extension.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core_session.h"
#include "text/program_store.h"

namespace basic {
namespace {

// With no installer passed, nothing attaches to the interpreter, so the whole exchange is the
// core's own work.
TEST(RunLoop, CoreAloneRunsAProgram) {
    Session s;
    std::string out = s.type("10 A=1:B=2\n20 END\nTRON\nRUN\n");
    // Typed lines are echoed into the captured output. Storing a numbered line brings no new
    // prompt, while a direct statement such as TRON does. The trace prints each line number in
    // brackets as the line starts, hence [10][20].
    EXPECT_EQ(out, "БЕЙСИК:\n10 A=1:B=2\n20 END\nTRON\nБЕЙСИК:\nRUN\n[10][20]\n");
    // Session starts status at -1 and sets it only when direct_mode leaves through ExitProcess, so
    // 0 also shows that running out of input ended the session that way.
    EXPECT_EQ(s.status, 0);
}

// ctest runs the program tests again with BASIC_NO_DECODE=1; that run must read every
// statement from the text, not repeat the first.
TEST(RunLoop, TestSessionsKeepDecodedFormsUnlessTheEnvironmentSaysNo) {
    Session s;
    s.type("10 FOR I=1 TO 3: X=X+I: NEXT\nRUN\n");
    // The Session constructor copies the environment's choice into expr.decoding. After a run the
    // statements pointer must be set exactly when decoding was wanted, so the test holds under
    // both settings.
    EXPECT_EQ(s.in.expr.statements != nullptr, decoding_wanted());
}

TEST(RunLoop, DirectModeErrorsRecordLine65535AndTheSessionGoesOn) {
    Session s;  // the core alone: errors do not end the session
    // (the input ends at the last prompt, which is then not printed)
    std::string out = s.type("ERROR 5\nPRINT ERR;ERL\nGOTO 10\n");
    // GOTO 10 fails because no program is stored. Its message has no line end, since that would
    // come from the next prompt, which starts on a fresh line.
    EXPECT_EQ(out,
              "БЕЙСИК:\nERROR 5\nНЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\nБЕЙСИК:\nPRINT ERR;ERL\n"
              " 5  65535 \nБЕЙСИК:\nGOTO 10\nНЕСУЩЕСТВУЮЩИЙ НОМЕР");
}

TEST(RunLoop, SyntaxErrorInAProgramLineShowsTheLineAfterThePrompt) {
    Session s;
    std::string out = s.type("10 X Y\nRUN\nLIST\n");
    // The "10 X Y" after the second prompt is written by the interpreter, not echoed from the
    // input; the last one is LIST's output.
    EXPECT_EQ(out, "БЕЙСИК:\n10 X Y\nRUN\nСИНТАКСИЧЕСКАЯ ОШИБКА В СТРОКЕ 10\nБЕЙСИК:\n10 X Y\n"
                   "LIST\n10 X Y\n");
    EXPECT_EQ(s.in.dot_line, 10);
    EXPECT_EQ(s.in.err_code, 0);
}

// Presses Ctrl-Break once, when line 20 has run.
HookResult break_after_line_20(Interp& in, HookCall&) {
    // Static, so the key is pressed once only and the run after CONT is not stopped again.
    static bool pressed = false;
    if (!pressed && in.current_line == 20) {
        pressed = true;
        in.break_flag = 1;
    }
    // Continue lets the statement run as usual; the stop comes from break_flag alone.
    return HookResult::Continue;
}

TEST(RunLoop, BreakStopsAfterTheStatementAndContGoesOn) {
    Session s;
    s.in.hooks.attach(Hook::statement_start, break_after_line_20);
    std::string out = s.type("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\nRUN\nCONT\n");
    EXPECT_EQ(out, "БЕЙСИК:\n10 PRINT 1\n20 PRINT 2\n30 PRINT 3\nRUN\n 1 \n 2 \n^C\n"
                   "ОСТАНОВ В СТРОКЕ 20\nБЕЙСИК:\nCONT\n 3 \n");
}

TEST(Errors, EveryCodeHasItsMessageOrTheNoTextMessage) {
    const char* no_text = "ОШИБКА НЕ ИМЕЕТ ТЕКСТА СООБЩЕНИЯ";
    // Codes 1 to 31 and 49 to 77 are all listed. The ranges without text between and after them
    // are sampled at their ends: 31 and 49, 77 and 255.
    const std::pair<int, const char*> cases[] = {
        {1, "NEXT БЕЗ FOR"}, {2, "СИНТАКСИЧЕСКАЯ ОШИБКА"}, {3, "RETURN БЕЗ GOSUB"},
        {4, "ДАННЫЕ ОКОНЧЕНЫ"}, {5, "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"}, {6, "ПЕРЕПОЛНЕНИЕ"},
        {7, "НЕ ХВАТАЕТ ПАМЯТИ"}, {8, "НЕСУЩЕСТВУЮЩИЙ НОМЕР"},
        {9, "ИНДЕКС ЗА ПРЕДЕЛАМИ ГРАНИЦ"}, {10, "ПОВТОРНОЕ ОБЪЯВЛЕНИЕ"},
        {11, "ДЕЛЕНИЕ НА НУЛЬ"}, {12, "РЕЖИМ ПРЯМОГО ВЫПОЛНЕНИЯ НЕВОЗМОЖЕН"},
        {13, "НЕСООТВЕТСТВИЕ ТИПОВ"}, {14, "НЕТ ПАМЯТИ ДЛЯ СТРОКИ"},
        {15, "СТРОКА СЛИШКОМ ДЛИННАЯ"}, {16, "СТРОКОВОЕ ВЫРАЖЕНИЕ СЛИШКОМ СЛОЖНОЕ"},
        {17, "ПРОДОЛЖЕНИЕ НЕВОЗМОЖНО"}, {18, "ФУНКЦИЯ НЕ ОПРЕДЕЛЕНА"},
        {19, "НЕТ ОПЕРАТОРА RESUME"}, {20, "RESUME ВНЕ ПОДПРОГРАММЫ ОБРАБОТКИ ОШИБОК"},
        {21, no_text}, {22, "ОТСУТСТВУЕТ ОПЕРАНД"}, {23, "БУФЕР СТРОК ПЕРЕПОЛНЕН"},
        {24, "ТАЙМ-АУТ"}, {25, "СБОЙ УСТРОЙСТВА"}, {26, "FOR БЕЗ NEXT"}, {27, "КОНЕЦ БУМАГИ"},
        {28, no_text}, {29, "WHILE БЕЗ WEND"}, {30, "WEND БЕЗ WHILE"}, {31, no_text},
        {49, no_text}, {50, "ЗАПИСЬ МАЛА"}, {51, "ВНУТРЕННЯЯ ОШИБКА"},
        {52, "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"}, {53, "ФАЙЛ НЕ НАЙДЕН"},
        {54, "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"}, {55, "ФАЙЛ УЖЕ ОТКРЫТ"}, {56, no_text},
        {57, "ОШИБКА ВВОДА-ВЫВОДА"}, {58, "ФАЙЛ УЖЕ СУЩЕСТВУЕТ"}, {59, no_text}, {60, no_text},
        {61, "ДИСК ЗАПОЛНЕН"}, {62, "КОНЕЦ ФАЙЛА"}, {63, "НЕПРАВИЛЬНЫЙ НОМЕР ЗАПИСИ"},
        {64, "НЕПРАВИЛЬНОЕ ИМЯ ФАЙЛА"}, {65, no_text}, {66, "В ФАЙЛЕ ОПЕРАТОР БЕЗ НОМЕРА"},
        {67, "СЛИШКОМ МНОГО ФАЙЛОВ"}, {68, "УСТРОЙСТВО НЕДОПУСТИМО"},
        {69, "БУФЕР ТЕЛЕОБРАБОТКИ ПЕРЕПОЛНЕН"}, {70, "ЗАЩИТА ЗАПИСИ НА ДИСК"},
        {71, "ДИСК НЕ ГОТОВ"}, {72, "ОШИБКА НА ДИСКЕ"}, {73, "НЕПОДДЕРЖИВАЕМОЕ УСТРОЙСТВО"},
        {74, "СПЕЦИФИКАЦИЯ ФАЙЛА ЗАДАЕТ НОВОЕ УСТРОЙСТВО"},
        {75, "МАРШРУТ ИЛИ ИМЯ ФАЙЛА ОШИБОЧНО"}, {76, "ПОДОГЛАВЛЕНИЕ НЕ НАЙДЕНО"},
        {77, no_text}, {255, no_text},
    };
    for (auto [code, text] : cases) {
        // A new session for each code, because output accumulates over a session's life and the
        // comparison covers all of it.
        Session s;
        std::string out = s.type("ERROR " + std::to_string(code) + "\n");
        // The input ends at the prompt that follows, which is then not printed.
        std::string expected = "БЕЙСИК:\nERROR " + std::to_string(code) + "\n" + text;
        EXPECT_EQ(out, expected) << "code " << code;
    }
}

} // namespace
} // namespace basic
