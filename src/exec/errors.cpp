// The error entry, the message table, and the statements of error trapping (ERROR, RESUME;
// ON ERROR GOTO is a form of ON).
#include <iterator>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/expr.h"
#include "expr/output.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"
#include "runtime/memory.h"
#include "text/tokens.h"

namespace basic {
namespace {

// Index 0 is empty, 1-30 are codes 1-30, 31-57 are codes 50-76.  Entries that are only "?"
// stand for codes without a text of their own.
constexpr std::string_view messages[] = {
    "",
    cyr<"NEXT БЕЗ FOR">(),
    cyr<"СИНТАКСИЧЕСКАЯ ОШИБКА">(),
    cyr<"RETURN БЕЗ GOSUB">(),
    cyr<"ДАННЫЕ ОКОНЧЕНЫ">(),
    cyr<"НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА">(),
    cyr<"ПЕРЕПОЛНЕНИЕ">(),
    cyr<"НЕ ХВАТАЕТ ПАМЯТИ">(),
    cyr<"НЕСУЩЕСТВУЮЩИЙ НОМЕР">(),
    cyr<"ИНДЕКС ЗА ПРЕДЕЛАМИ ГРАНИЦ">(),
    cyr<"ПОВТОРНОЕ ОБЪЯВЛЕНИЕ">(),
    cyr<"ДЕЛЕНИЕ НА НУЛЬ">(),
    cyr<"РЕЖИМ ПРЯМОГО ВЫПОЛНЕНИЯ НЕВОЗМОЖЕН">(),
    cyr<"НЕСООТВЕТСТВИЕ ТИПОВ">(),
    cyr<"НЕТ ПАМЯТИ ДЛЯ СТРОКИ">(),
    cyr<"СТРОКА СЛИШКОМ ДЛИННАЯ">(),
    cyr<"СТРОКОВОЕ ВЫРАЖЕНИЕ СЛИШКОМ СЛОЖНОЕ">(),
    cyr<"ПРОДОЛЖЕНИЕ НЕВОЗМОЖНО">(),
    cyr<"ФУНКЦИЯ НЕ ОПРЕДЕЛЕНА">(),
    cyr<"НЕТ ОПЕРАТОРА RESUME">(),
    cyr<"RESUME ВНЕ ПОДПРОГРАММЫ ОБРАБОТКИ ОШИБОК">(),
    cyr<"ОШИБКА НЕ ИМЕЕТ ТЕКСТА СООБЩЕНИЯ">(),
    cyr<"ОТСУТСТВУЕТ ОПЕРАНД">(),
    cyr<"БУФЕР СТРОК ПЕРЕПОЛНЕН">(),
    cyr<"ТАЙМ-АУТ">(),
    cyr<"СБОЙ УСТРОЙСТВА">(),
    cyr<"FOR БЕЗ NEXT">(),
    cyr<"КОНЕЦ БУМАГИ">(),
    "?",
    cyr<"WHILE БЕЗ WEND">(),
    cyr<"WEND БЕЗ WHILE">(),
    cyr<"ЗАПИСЬ МАЛА">(),  // 50
    cyr<"ВНУТРЕННЯЯ ОШИБКА">(),
    cyr<"НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА">(),
    cyr<"ФАЙЛ НЕ НАЙДЕН">(),
    cyr<"НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА">(),
    cyr<"ФАЙЛ УЖЕ ОТКРЫТ">(),
    "?",  // 56
    cyr<"ОШИБКА ВВОДА-ВЫВОДА">(),
    cyr<"ФАЙЛ УЖЕ СУЩЕСТВУЕТ">(),
    "?",  // 59
    "?",  // 60
    cyr<"ДИСК ЗАПОЛНЕН">(),
    cyr<"КОНЕЦ ФАЙЛА">(),
    cyr<"НЕПРАВИЛЬНЫЙ НОМЕР ЗАПИСИ">(),
    cyr<"НЕПРАВИЛЬНОЕ ИМЯ ФАЙЛА">(),
    "?",  // 65
    cyr<"В ФАЙЛЕ ОПЕРАТОР БЕЗ НОМЕРА">(),
    cyr<"СЛИШКОМ МНОГО ФАЙЛОВ">(),
    cyr<"УСТРОЙСТВО НЕДОПУСТИМО">(),
    cyr<"БУФЕР ТЕЛЕОБРАБОТКИ ПЕРЕПОЛНЕН">(),
    cyr<"ЗАЩИТА ЗАПИСИ НА ДИСК">(),
    cyr<"ДИСК НЕ ГОТОВ">(),
    cyr<"ОШИБКА НА ДИСКЕ">(),
    cyr<"НЕПОДДЕРЖИВАЕМОЕ УСТРОЙСТВО">(),
    cyr<"СПЕЦИФИКАЦИЯ ФАЙЛА ЗАДАЕТ НОВОЕ УСТРОЙСТВО">(),
    cyr<"МАРШРУТ ИЛИ ИМЯ ФАЙЛА ОШИБОЧНО">(),
    cyr<"ПОДОГЛАВЛЕНИЕ НЕ НАЙДЕНО">(),  // 76
};
// The empty entry, 30 entries for codes 1-30 and 27 for 50-76; message_index depends on this
// layout.
static_assert(std::size(messages) == 58);

// The entry that says the error has no message text; it is also the regular entry of code 21.
constexpr uint8_t no_text_index = 21;

// Closes the gap between the two code ranges: 50 becomes 31 and 76 becomes 57. Code 0, 31-49 and
// anything above 76 give the no-text entry, so index 0 is never returned.
unsigned message_index(uint8_t code) {
    if (code >= 1 && code <= 30) return code;
    if (code >= 50 && code <= 76) return code - 19u;
    return no_text_index;
}

// Steps of the error entry before the decision to trap: record where and what, cut the stack
// back to the failing statement's level.
void record_error(Interp& in, uint8_t code) {
    in.err_line = in.current_line;
    in.keep_variables = 0;
    in.keep_strings = 0;
    // An error in direct mode has no program line, so "." keeps its earlier line.
    if (in.err_line != direct_mode_line) in.dot_line = in.err_line;
    // Drops whatever the failing statement had pushed, so a handler or the prompt starts from a
    // consistent stack.
    in.sp = in.saved_stack;
    HookCall call{in.statement_start};
    raise_hook(in, in.hooks, Hook::stack_reset, call);
    release_temporaries(in);
    in.num.overflow_mode = 0;
    reset_expression_state(in);
    in.err_code = code;
    // Kept for RESUME, which runs this statement again or passes over it.
    in.err_statement = in.statement_start;
    // A direct-mode error leaves the earlier continuation point alone.
    if (in.err_line != direct_mode_line) {
        in.cont_line = in.err_line;
        in.cont_pos = in.statement_start;
    }
}

} // namespace

// Gives a text for any code: a "?" entry, such as that of code 56, is replaced by the no-text
// message.
std::string_view error_message(uint8_t code) {
    std::string_view text = messages[message_index(code)];
    if (!text.empty() && text[0] == '?') text = messages[no_text_index];
    return text;
}

void print_text(Interp& in, std::string_view bytes) { output_bytes(in, bytes); }

// The number is printed with its leading character, which write_line_number in editing.cpp leaves
// out.
void print_in_line(Interp& in, uint16_t line) {
    print_text(in, cyr<" В СТРОКЕ">());
    NumText t = format_line_number(line);
    output_bytes(in, std::string_view(t.text, t.length));
}

// Returns the handler's position when the error is trapped, and direct_mode runs on from there;
// otherwise prints the message and throws ToPrompt.
TextPos error_entry(Interp& in, uint8_t code) {
    record_error(in, code);
    // Zero means no handler is set. An error inside a running handler is not trapped again, which
    // would loop, unless it comes from a direct-mode statement.
    bool trapped = in.err_handler_line != 0 &&
                   (!in.in_handler || in.err_line == direct_mode_line);
    if (trapped) {
        in.in_handler = 1;
        return in.err_handler_line;
    }
    // The untrapped error ends the handler too, so a later error can be trapped again.
    in.in_handler = 0;
    output_fresh_line(in);
    HookCall call{in.statement_start, code};
    raise_hook(in, in.hooks, Hook::error_before_lookup, call);
    std::string_view text = error_message(code);
    raise_hook(in, in.hooks, Hook::error_message_found, call);
    print_text(in, text);
    raise_hook(in, in.hooks, Hook::error_printed, call);
    if (in.err_line != direct_mode_line) print_in_line(in, in.err_line);
    output_char(in, 0xFF);
    throw ToPrompt{};
}

// Never returns: the given code takes the same way as a real error. ERROR 200 is valid, can be
// trapped with code 200, and prints the no-text message if it is not.
TextPos stmt_error(Interp& in, TextPos pos) {
    int16_t n = eval_integer(in, pos);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    // The range is checked before the cast to eight bits, where 256 would turn into 0.
    if (n <= 0 || n > 255) raise_error(in, err::illegal_function_call);
    raise_error(in, static_cast<uint8_t>(n));
}

// RESUME NEXT continues after the statement in error; when that statement began its line, the
// line's link and number are passed over first.
TextPos resume_next_position(Interp& in) {
    TextPos p = in.err_statement;
    // A zero byte is the end of the previous line. The next line's link and number take the four
    // bytes after it, so p + 4 is the last of them and next_char steps onto the first character of
    // the text.
    if (in.mem[p] == 0) {
        p = static_cast<TextPos>(p + 4);
        uint8_t c = next_char(in, p);
        if (is_statement_end(c)) return p;
        return skip_statement(in, p);
    }
    // Here `p` is on the separator within a line, so one step reaches the failing statement. An
    // empty one is already at its end and needs no skipping.
    uint8_t c = next_char(in, p);
    if (is_statement_end(c)) return p;
    return skip_statement(in, p);
}

TextPos stmt_resume(Interp& in, TextPos pos) {
    if (!in.in_handler) {
        // Removes the handler first, so that error_entry reports this error instead of trapping
        // it.
        in.err_handler_line = 0;
        raise_error(in, err::resume_without_error);
    }
    // Also keeps prompt_entry from later bringing up a line for a syntax error that was already
    // handled.
    in.err_code = 0;
    uint8_t c = current_char(in, pos);
    // RESUME 0 is RESUME: the 0 is stored as a line reference, or as a plain constant.
    bool zero = (c == 0x0E && in.const_value[0] == 0 && in.const_value[1] == 0) || c == 0x11;
    // next_char moves `pos` and runs only for a zero operand; for RESUME 100 `pos` stays on the
    // reference, where jump_to_line needs it.
    if (is_statement_end(c) || (zero && is_statement_end(next_char(in, pos)))) {
        // The handler's own line is current until now; without this, later errors in the resumed
        // statement would be reported with the wrong line.
        in.current_line = in.err_line;
        in.in_handler = 0;
        return in.err_statement;
    }
    if (c == tok::next) {
        if (!is_statement_end(next_char(in, pos))) raise_error(in, err::syntax);
        in.current_line = in.err_line;
        in.in_handler = 0;
        return resume_next_position(in);
    }
    // The handler counts as running until the jump has succeeded, so an error raised while finding
    // the line is reported and not trapped again.
    TextPos target = jump_to_line(in, pos);
    in.in_handler = 0;
    return target;
}

} // namespace basic
