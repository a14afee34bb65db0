// Tokenizing a listing gives back the stored bytes: over every keyword, operator and constant
// form, and over a corpus of program lines.
#include <string>
#include <vector>

#include "text_fixture.h"

namespace basic::testing {
namespace {

using RoundTrip = ExtTextFixture;

// Tokenizes a line, lists it, tokenizes the listing and compares the two stored forms, so that a
// listing may be spelled differently from what was typed. The tests feed this check with lines
// built from the keyword and operator tables, with constants and with a corpus; the last test lets
// the first listing change the line and asks that nothing changes after it. The extension's
// fixture is used throughout, so both keyword sets are active. This helper serves the failure
// messages and writes at 5000h, clear of the scratch text at 3000h.
std::string dump_line_of(TextFixture& f, const Bytes& stored) {
    TextPos p = 0x5000;
    for (uint8_t b : stored)
        f.in.mem[p++] = b;
    f.in.mem[p] = 0;
    return dump_line(f.in, 0x5000);
}

// Stored bytes -> listing -> stored bytes must be the same bytes.
void expect_round_trip(TextFixture& f, const std::string& typed_utf8) {
    // The listing goes back in as 8-bit codes, without a detour through UTF-8, so past the typed
    // line no character conversion can affect the result.
    Bytes stored = f.crunch(typed_utf8);
    std::string listed = f.list_bytes(stored);
    Bytes again = f.crunch_bytes(listed);
    // Hex strings make a mismatch readable, and the two dumps in the message are made only when
    // the comparison fails.
    EXPECT_EQ(hex(again), hex(stored))
        << "typed: " << typed_utf8 << "\nlisted: " << to_utf8(listed)
        << "\nfirst:  " << dump_line_of(f, stored) << "\nsecond: " << dump_line_of(f, again);
}

// The pointers lead into the rows of the two tables and hold only as long as those live. A keyword
// present in both would be tried twice.
std::vector<const KeywordRow*> every_keyword() {
    std::vector<const KeywordRow*> rows;
    for (const KeywordRow& r : core_keywords().rows)
        rows.push_back(&r);
    for (const KeywordRow& r : extension_keywords().rows)
        rows.push_back(&r);
    return rows;
}

// Only A to Z change. Codes from 80h up fail the range test whether char is signed or not, so
// Cyrillic letters pass through as they are.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// Nothing is run, so the lines need not make sense as BASIC. Each keyword is tried after a name,
// at the start of a line in small letters, and right after a blank or a colon with a parenthesis
// or a string directly behind it.
TEST_F(RoundTrip, EveryKeywordInSeveralPlaces) {
    for (const KeywordRow* row : every_keyword()) {
        std::string kw(row->text);
        expect_round_trip(*this, "A " + kw + " 1");
        expect_round_trip(*this, lower(kw) + " B,2");
        expect_round_trip(*this, "IF X THEN " + kw + "(3):" + kw + "\"s\"");
    }
}

TEST_F(RoundTrip, EveryOperator) {
    for (const OperatorChar& op : operator_chars) {
        std::string c(1, static_cast<char>(op.ch));
        expect_round_trip(*this, "X=A" + c + "B" + c + "7");
        // ERL is compared with line numbers, so here the 10 stands where it could be stored as a
        // line reference and not as an ordinary integer.
        expect_round_trip(*this, "IF ERL" + c + "10 THEN 20");
    }
}

TEST_F(RoundTrip, IntegerAndReferenceConstants) {
    // The values lie around the limits of the stored forms: 9 and 10, 255 and 256, and 32767, the
    // largest signed 16-bit integer. &HFFFF and &O177777 are the same 16 bits and must still keep
    // their own base.
    const char* constants[] = {"0",   "9",    "10",     "99",     "255", "256", "1000", "32767",
                               "&H0", "&H1F", "&H7FFF", "&HFFFF", "&O0", "&O7", "&17",  "&O177777"};
    for (const char* c : constants) {
        expect_round_trip(*this, std::string("X=") + c);
        expect_round_trip(*this, std::string("PRINT ") + c + ";-" + c);
    }
    // The highest line number is 65529. 6553 is the smallest number that cannot take another
    // digit, since 6553 * 10 is 65530, while 6552 can still grow to 65529.
    const char* lines[] = {"0", "1", "10", "255", "256", "6553", "65529"};
    for (const char* n : lines) {
        expect_round_trip(*this, std::string("GOTO ") + n);
        expect_round_trip(*this, std::string("ON I GOSUB ") + n + "," + n);
        expect_round_trip(*this, std::string("LIST ") + n + "-" + n);
    }
}

TEST_F(RoundTrip, FloatConstants) {
    // 32768 is the first whole number too large for an integer. 9999999 and 10000000 lie on either
    // side of the seven digits of single precision, and 1E-38 and 1.701412E+38 are near the ends
    // of its range. The listing may write a constant in another way, as 40000 becomes 40000!, if
    // the same bytes come back.
    const char* constants[] = {
        "1.5",   ".5",           "40000",        "32768",    "1E+10",    "1.5#",
        "1D+16", "1.234567E-02", "3.141593",     "123456.7", "1234567!", "12345678#",
        ".1#",   "1E-38",        "1.701412E+38", "65536!",   "2.5D-10",  "7#",
        "0!",    "100000",       "9999999",      "10000000", ".0000001", "1E-08",
    };
    for (const char* c : constants) {
        expect_round_trip(*this, std::string("X=") + c);
        expect_round_trip(*this, std::string("PRINT ") + c + "*-" + c);
    }
    // These put the constants among other text. In X=1ELSE 20 the E follows a digit and must not
    // be read as the start of an exponent, while the D in 7D2 is one.
    const char* lines[] = {
        "CLEAR ,32768,1024",
        "X=1.5*Y#+2E3-.25/7D2",
        "IF X>=1E-3 THEN X=X/10:GOTO 20",
        "FOR T=0 TO 6.283 STEP .1",
        "PRINT USING \"#.##\";3.14159",
        "X=1ELSE 20",
    };
    for (const char* line : lines)
        expect_round_trip(*this, line);
}

// Lines as programs are typed, with the usual spacing.
const char* const program_corpus[] = {
    "REM Программа расчёта",
    "' комментарий",
    "CLS:KEY OFF:SCREEN 0:WIDTH 80",
    "DEFINT I-N:DEFSTR S:DEFDBL D:DEFSNG X",
    "DIM A(10),B$(5,5),C#(3)",
    "OPTION BASE 1",
    "FOR I=1 TO 10 STEP 2:PRINT I;:NEXT I",
    "FOR J=10 TO 1 STEP -1:NEXT",
    "WHILE X<10:X=X+1:WEND",
    "IF A=1 THEN PRINT \"ДА\" ELSE PRINT \"НЕТ\"",
    "IF A>B AND C<=D OR NOT E THEN 100 ELSE GOSUB 200",
    "IF INKEY$=\"\" THEN 30",
    "ON X GOTO 10,20,30",
    "ON ERROR GOTO 1000",
    "ON ERROR GOTO 0",
    "RESUME NEXT",
    "RESUME 100",
    "ERROR 5",
    "PRINT \"ERR=\";ERR;\"ERL=\";ERL",
    "IF ERL=100 THEN RESUME 110",
    "GOSUB 500:RETURN",
    "RETURN 40",
    "INPUT \"ИМЯ\";N$",
    "INPUT A,B,C",
    "LINE INPUT \"СТРОКА: \";L$",
    "PRINT USING \"##.##\";X",
    "PRINT TAB(10);\"X\";SPC(5);Y",
    "LPRINT \"ОТЧЁТ\"",
    "A$=LEFT$(B$,3)+MID$(B$,2,1)+RIGHT$(B$,2)",
    "MID$(A$,2,1)=\"Z\"",
    "L=LEN(A$):P=INSTR(A$,\",\")",
    "A$=STRING$(10,\"*\")+SPACE$(3)",
    "X=VAL(A$):A$=STR$(X)",
    "C$=CHR$(65):A=ASC(\"A\")",
    "H$=HEX$(255):O$=OCT$(8)",
    "X=SQR(2)+SIN(A)+COS(B)+TAN(C)+ATN(D)",
    "Y=LOG(X)+EXP(X)+ABS(X)+SGN(X)+INT(X)+FIX(X)",
    "Z=CINT(X)+CSNG(Y)+CDBL(Z)",
    "R=RND(1):RANDOMIZE 42",
    "F=FRE(0)",
    "DEF FNF(X)=X*X+1",
    "Y=FNF(3)",
    "DEF SEG=&HB800:POKE 0,65:X=PEEK(0)",
    "DEF USR0=&H100:X=USR0(5)",
    "V=VARPTR(A)",
    "OUT &H61,3:X=INP(&H61)",
    "WAIT &H3DA,8",
    "CALL S(A,B)",
    "SWAP A,B",
    "ERASE A,B",
    "READ A,B$:RESTORE 100",
    "DATA 1,2,3,\"ПРИВЕТ\",abc",
    "DATA \"a:b\",c",
    "COLOR 14,1:LOCATE 5,10,1",
    "PSET(10,10),1:PRESET(20,20)",
    "LINE(0,0)-(100,100),3,BF",
    "CIRCLE(160,100),50",
    "PAINT(160,100),2,3",
    "DRAW \"U10R10D10L10\"",
    "PLAY \"O4CDEFGAB\"",
    "SOUND 440,18:BEEP",
    "MOTOR 1",
    "X=POS(0):Y=CSRLIN:Z=POINT(1,1)",
    "S=STICK(0):T=STRIG(1):P=PEN(0)",
    "KEY 1,\"LIST\"",
    "KEY(1) ON:ON KEY(1) GOSUB 900",
    "ON TIMER(60) GOSUB 800:TIMER ON",
    "PEN ON:STRIG ON",
    "OPEN \"I\",#1,\"ДАННЫЕ.DAT\"",
    "OPEN \"ФАЙЛ.TXT\" FOR OUTPUT AS #2",
    "PRINT #2,A$:WRITE #2,A,B",
    "INPUT #1,A$:LINE INPUT #1,B$",
    "IF EOF(1) THEN CLOSE #1",
    "X=LOC(1)+LOF(1)",
    "FIELD #1,20 AS N$,4 AS A$",
    "LSET N$=\"X\":RSET A$=MKI$(5)",
    "PUT #1,1:GET #1,2",
    "X=CVI(A$)+CVS(B$)+CVD(C$)",
    "A$=MKS$(1)+MKD$(2)",
    "KILL \"A.BAS\":NAME \"B.BAS\" AS \"C.BAS\"",
    "FILES \"*.BAS\"",
    "CHDIR \"\\\\DIR\":MKDIR \"X\":RMDIR \"X\"",
    "SHELL \"DIR\"",
    "CHAIN \"PROG\",100",
    "COMMON A,B",
    "D$=DATE$:T$=TIME$",
    "X=TIMER",
    "E$=ENVIRON$(\"PATH\"):ENVIRON \"X=1\"",
    "X=ERDEV:E$=ERDEV$",
    "IOCTL #1,\"X\":A$=IOCTL$(1)",
    "VIEW(10,10)-(100,100):WINDOW(0,0)-(1,1)",
    "X=PMAP(1,0)",
    "PALETTE 1,2:PCOPY 0,1",
    "LOCK #1:UNLOCK #1",
    "X=EXTERR(1)",
    "COM(1) ON:ON COM(1) GOSUB 700",
    "RESET:SYSTEM",
    "LOAD \"PROG\":SAVE \"PROG\",A:MERGE \"X\"",
    "BSAVE \"S\",0,100:BLOAD \"S\",0",
    "RUN 10",
    "LIST 10-100",
    "LLIST -50",
    "DELETE 10-20",
    "AUTO 100,10",
    "RENUM 100,10,10",
    "EDIT 10",
    "TRON:TROFF",
    "CLEAR ,&H8000,1024",
    "NEW",
    "CONT",
    "END",
    "STOP",
    "X=A MOD B+A\\B-A^2",
    "X=A XOR B EQV C IMP D",
    "X=-32767-1",
    "IF X<>Y THEN 10",
    "A=1 ' комментарий после оператора",
    "PRINT:ELSE",
    "GO SUB 100",
    "GO TO 100",
    "X=1:ELSE 20",
    "PRINT \"незакрытая строка",
    "PRINT \"A\"\"B\"",
    "A.B=1:C1.2=3",
    "X%=1:Y!=2:Z#=3:S$=\"4\"",
    "PRINT A$;B$,C$",
    "X=&HFF AND &O377",
    "\tPRINT 1",
    "ELSE",
};

// The corpus also has lines that are incomplete or oddly formed, such as an unclosed string, a
// lone ELSE and a leading tab; they must be stored and listed without loss like the rest. One
// failing line does not stop the others.
TEST_F(RoundTrip, ProgramLines) {
    for (const char* line : program_corpus)
        expect_round_trip(*this, line);
}

// Lines typed without the usual spacing: one pass of list and tokenize settles them, after
// which listing and tokenizing no longer change anything.
TEST_F(RoundTrip, ListingIsStableForAnyTyping) {
    // The strict round trip does not fit these lines, because listing can add blanks that the next
    // tokenizing then stores: X=1MOD2 gets one before MOD. The comparison therefore starts from
    // the first listing and not from the typed line.
    const char* typed[] = {
        "goto10",
        "fori=1to10",
        "IFX=1THEN20",
        "X=1FNA+2USR0",
        "REMX",
        "DATAabc",
        "?A;B:?",
        "GO SUB100",
        "PRINT1 2 3",
        "A=1'x",
        "X=&h1f+&17",
        "PRINTЯX",
        "IF A THEN 10ELSE20",
        "x=a\x01!b",
        "WHILEX:WEND",
        "LIST10-",
        "X=1MOD2",
        "PRINT\"a\"B",
        "ON X GOTO 1 0,2 0",
    };
    for (const char* t : typed) {
        std::string listed = relist(t);
        // As text, the listing of a listing must be the listing itself.
        EXPECT_EQ(relist(listed), listed) << "typed: " << t;
        Bytes settled = crunch(listed);
        // The stored bytes are compared too, because two different stored forms could list alike
        // and pass the check on the text.
        EXPECT_EQ(hex(crunch_bytes(list_bytes(settled))), hex(settled)) << "typed: " << t;
    }
}

}  // namespace
}  // namespace basic::testing
