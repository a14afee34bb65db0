// The serial devices: option strings, the port blocks and queues in the data area, opening
// with and without modem lines, real bytes both ways through a pseudo-terminal, the receive
// queue's overflow and line errors, GET/PUT with a count, and ON COM(n).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "file_session.h"
#include "files/ext_com.h"
#include "platform/bios_data.h"
#include "platform/service.h"
#include "runtime/layout.h"
#include "sound/sound.h"

namespace basic {
namespace {

// A pseudo-terminal pair: COM1 is connected to the slave, the test plays the far end on the
// master.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    void send(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the interpreter sent, until `n` bytes have come or a second has passed.
    std::string receive(size_t n) const {
        std::string got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            char chunk[256];
            ssize_t k = read(master, chunk, sizeof chunk);
            if (k <= 0) break;
            got.append(chunk, static_cast<size_t>(k));
        }
        return got;
    }
};

MachineOptions connected_to(const Pty& pty) {
    MachineOptions o;
    o.serial_paths[0] = pty.path;
    return o;
}

// The far end of an unconnected COM1, played by the test while the interpreter waits at the
// prompt: bytes with their line-status error bits.
void arrive(FileSession& f, const std::string& bytes, uint8_t errors = 0) {
    for (char c : bytes)
        ASSERT_TRUE(f.s.machine.serial[0].received.push(
            static_cast<uint16_t>(static_cast<uint8_t>(c) | errors << 8)));
    post_attention(f.s.machine, attention::serial);
}

std::string after(const std::string& output, size_t from) { return output.substr(from); }

struct OptionCase {
    const char* text;
    int error;  // 0: accepted
    uint32_t speed = 0;
    uint8_t parity = 0, data_bits = 0, stop_bits = 0;
};

TEST(ComOptions, FieldsTheirDefaultsAndTheTextsRefused) {
    const OptionCase cases[] = {
        {"", 0, 300, 'E', 7, 1},
        {"1200,N,8", 0, 1200, 'N', 8, 1},
        {" 1200 , n , 8 ", 0, 1200, 'N', 8, 1},
        {"1200,E,8", 64},
        {"1200,,8", 64},  // the empty parity is even
        {"110", 0, 110, 'E', 7, 2},
        {"75,O", 0, 75, 'O', 7, 2},
        {"110,N,8,1", 0, 110, 'N', 8, 1},
        {"19200,M,5,2", 0, 19200, 'M', 5, 2},
        {"9600,S", 0, 9600, 'S', 7, 1},
        {"1234", 64},
        {"300000", 64},
        {"9600,X", 64},
        {"9600,N,9", 64},
        {"9600,N,8,3", 64},
        {"9600,N,8,1,2", 64},
        {"9600,N,8,1,XX", 64},
        {"9600,N,8,1,,LF", 64},
        {"CS123456", 64},
        {"CS65536", 64},
        {"RSX", 64},
    };
    FileSession f;
    for (const OptionCase& c : cases) {
        try {
            ComOptions o = parse_com_options(f.s.in, c.text);
            EXPECT_EQ(c.error, 0) << c.text;
            EXPECT_EQ(o.format.speed, c.speed) << c.text;
            EXPECT_EQ(o.format.parity, c.parity) << c.text;
            EXPECT_EQ(o.format.data_bits, c.data_bits) << c.text;
            EXPECT_EQ(o.format.stop_bits, c.stop_bits) << c.text;
        } catch (const BasicError& e) {
            EXPECT_EQ(e.code, c.error) << c.text;
        }
    }
}

TEST(ComOptions, TimeoutsAndSwitchesInAnyOrder) {
    FileSession f;
    ComOptions d = parse_com_options(f.s.in, "");
    EXPECT_EQ(d.cts_timeout_ms, 1000);
    EXPECT_EQ(d.dsr_timeout_ms, 1000);
    EXPECT_EQ(d.cd_timeout_ms, 0);
    ComOptions o = parse_com_options(f.s.in, "2400,n,8,1,cd250,ds,LF,pe,CS65535");
    EXPECT_EQ(o.cts_timeout_ms, 65535);
    EXPECT_EQ(o.dsr_timeout_ms, 0);
    EXPECT_EQ(o.cd_timeout_ms, 250);
    EXPECT_TRUE(o.lf && o.pe && !o.rts_off);
    ComOptions rs = parse_com_options(f.s.in, "CS300,RS");
    EXPECT_TRUE(rs.rts_off);
    EXPECT_EQ(rs.cts_timeout_ms, 0);
}

TEST(ComLayout, PortBlocksAndQueuesFollowTheNoteQueue) {
    FileSession f;
    Interp& in = f.s.in;
    EXPECT_EQ(mem_read_word(f.s.machine, bda::serial_ports), 0x3F8);
    EXPECT_EQ(mem_read_word(f.s.machine, bda::serial_ports + 2), 0x2F8);
    Addr com1 = com_port_block(in, 0), com2 = com_port_block(in, 1);
    EXPECT_EQ(com1, layout::note_queue_end);
    EXPECT_EQ(com2, com1 + 28 + 12 + 256 + 140);
    EXPECT_EQ(in.mem.word(layout::file_table), com2 + 28 + 12 + 256 + 140);
    Addr rx = com_receive_queue(in, com1), tx = com_transmit_queue(in, com1);
    EXPECT_EQ(rx, com1 + 28);
    EXPECT_EQ(tx, rx + 12 + 256);
    EXPECT_EQ(in.mem.word(rx), 256);      // capacity
    EXPECT_EQ(in.mem.word(tx), 128);
    EXPECT_EQ(in.mem.word(Addr(com1 + com_block::receive_start)), rx + 12);
    EXPECT_EQ(in.mem.word(Addr(com1 + com_block::transmit_end)), tx + 12 + 128);
    EXPECT_EQ(in.mem[Addr(com1 + com_block::width)], 255);
}

TEST(ComLayout, NoCommunicationsBufferMeansNoBlocksAndNoDevice) {
    FileSession f({}, [](StartupSettings& s) { s.comm_buffer = 0; });
    EXPECT_EQ(com_port_block(f.s.in, 0), 0);
    EXPECT_EQ(f.s.in.mem.word(layout::file_table), layout::note_queue_end);
    f.expect_errors({{"OPEN \"COM1:CS0,DS0\" AS 1", "УСТРОЙСТВО НЕДОПУСТИМО"}});
}

struct BlockCase {
    const char* name;
    uint8_t parity, data_bits, line_format, rts;
    uint16_t cts, dsr, cd;
};

TEST(ComOpen, TheOptionsLandInThePortBlock) {
    const BlockCase cases[] = {
        {"COM1:CS0,DS0", 3, 3, 0x02, 2, 0, 0, 0},
        {"COM1:110,N,8,1,CS0,DS0", 0, 4, 0x03, 2, 0, 0, 0},
        {"com1:110,N,8,DS0,RS", 0, 4, 0x07, 0, 0, 0, 0},
        {"COM1:9600,O,5,2,CS0,DS0", 1, 1, 0x04, 2, 0, 0, 0},
    };
    FileSession f;
    Addr pb = com_port_block(f.s.in, 0);
    for (const BlockCase& c : cases) {
        f.s.type(std::string("OPEN \"") + c.name + "\" AS 1\n");
        EXPECT_EQ(f.s.in.mem[pb], 1) << c.name;
        EXPECT_EQ(f.s.in.mem[Addr(pb + com_block::parity)], c.parity) << c.name;
        EXPECT_EQ(f.s.in.mem[Addr(pb + com_block::data_bits)], c.data_bits) << c.name;
        EXPECT_EQ(f.s.in.mem[Addr(pb + com_block::line_format)], c.line_format) << c.name;
        EXPECT_EQ(f.s.in.mem[Addr(pb + com_block::rts)], c.rts) << c.name;
        EXPECT_EQ(f.s.in.mem.word(Addr(pb + com_block::cts_timeout)), c.cts) << c.name;
        EXPECT_EQ(f.s.in.mem.word(Addr(pb + com_block::dsr_timeout)), c.dsr) << c.name;
        EXPECT_EQ(f.s.in.mem.word(Addr(pb + com_block::cd_timeout)), c.cd) << c.name;
        // While open the BIOS no longer lists the port and its request line is unmasked.
        EXPECT_EQ(mem_read_word(f.s.machine, bda::serial_ports), 0) << c.name;
        EXPECT_EQ(f.s.machine.pic_mask & 0x10, 0) << c.name;
        f.s.type("CLOSE 1\n");
        EXPECT_EQ(f.s.in.mem[pb], 0) << c.name;
        EXPECT_EQ(mem_read_word(f.s.machine, bda::serial_ports), 0x3F8) << c.name;
        EXPECT_EQ(f.s.machine.pic_mask & 0x10, 0x10) << c.name;
    }
}

TEST(ComOpen, RefusalsAndTheirErrors) {
    FileSession f;
    f.expect_errors({
        {"OPEN \"COM1:1200,E,8\" AS 1", "НЕПРАВИЛЬНОЕ ИМЯ ФАЙЛА"},
        {"OPEN \"COM3:\" AS 1", "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"},
        {"OPEN \"COM1:CS0,DS0\" AS 1:OPEN \"COM1:CS0,DS0\" AS 2", "ФАЙЛ УЖЕ ОТКРЫТ"},
        {"OPEN \"COM1:CS0,DS0\" FOR OUTPUT AS 1:A$=INPUT$(1,#1)",
         "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
        {"OPEN \"COM1:CS0,DS0\" AS 1 LEN=8:GET #1,9", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"COM1:CS0,DS0\" FOR INPUT AS 1:GET #1,1", "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
        {"DEF SEG=0:POKE &H400,0:POKE &H401,0:OPEN \"COM1:CS0,DS0\" AS 1",
         "УСТРОЙСТВО НЕДОПУСТИМО"},
    });
}

TEST(ComOpen, AppendIsRefusedAndLeavesThePortClosed) {
    FileSession f;
    EXPECT_EQ(f.run("10 OPEN \"COM1:CS0,DS0\" FOR APPEND AS 1\n"),
              "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА В СТРОКЕ 10\n");
    EXPECT_EQ(f.s.in.mem[com_port_block(f.s.in, 0)], 0);
    EXPECT_EQ(f.run("10 OPEN \"COM1:CS0,DS0\" AS 1:PRINT \"OPEN\"\n"), "OPEN\n");
}

// Nothing is connected: CTS and DSR stay down.  CS100 keeps the wait short; the port is shut
// down again, so that the BIOS lists it and the next OPEN can succeed.
TEST(ComOpen, ModemLinesDownTimeOutAfterTheirTimeout) {
    FileSession f;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.run("10 OPEN \"COM1:CS100,DS0\" AS 1\n"), "ТАЙМ-АУТ В СТРОКЕ 10\n");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::milliseconds(900));
    EXPECT_EQ(mem_read_word(f.s.machine, bda::serial_ports), 0x3F8);
    EXPECT_EQ(f.s.machine.pic_mask & 0x10, 0x10);
    EXPECT_EQ(f.run("10 OPEN \"COM1:CS0,DS0\" AS 1:PRINT \"OPEN\"\n"), "OPEN\n");
}

// On the virtual clock the default waits pass without waiting: a second for CTS and DSR.
TEST(ComOpen, TheDefaultTimeoutIsOneSecond) {
    MachineOptions virtual_clock;
    virtual_clock.virtual_clock = true;
    struct Case {
        const char* name;
        uint64_t ms;
    };
    for (Case c : {Case{"COM1:", 1000}, Case{"COM1:CS0,DS500", 500}, Case{"COM1:CS0,DS0,CD20", 20}}) {
        FileSession f(virtual_clock);
        uint64_t before = clock_now(f.s.machine);
        EXPECT_EQ(f.run(std::string("10 OPEN \"") + c.name + "\" AS 1\n"), "ТАЙМ-АУТ В СТРОКЕ 10\n")
            << c.name;
        uint64_t ms = (clock_now(f.s.machine) - before) / (timer_hz / 1000);
        EXPECT_GE(ms, c.ms) << c.name;
        EXPECT_LT(ms, c.ms + 100) << c.name;
    }
}

// The receive queue holds /C:16 bytes: more are lost, the next read reports it, and the
// bytes already queued stay.  EOF is -1 only when nothing is queued.
TEST(ComReceive, OverflowIsReportedOnTheNextReadAndKeepsTheQueue) {
    FileSession f({}, [](StartupSettings& s) { s.comm_buffer = 16; });
    f.s.type("100 ON ERROR GOTO 200\n"
             "110 PRINT LOC(1);LOF(1);EOF(1)\n"
             "120 A$=INPUT$(1,#1)\n"
             "130 END\n"
             "200 PRINT \"ERR\";ERR:RESUME 210\n"
             "210 PRINT INPUT$(16,#1);EOF(1);LOF(1):END\n"
             "OPEN \"COM1:CS0,DS0\" FOR INPUT AS 1\n");
    arrive(f, "ABCDEFGHIJKLMNOPQRSTU");
    size_t from = f.s.output.size();
    f.s.type("GOTO 100\n");
    EXPECT_EQ(after(f.s.output, from),
              "БЕЙСИК:\nGOTO 100\n 16  0  0 \nERR 69 \nABCDEFGHIJKLMNOP-1  16 \n");
}

TEST(ComReceive, LocSaysAtMost255) {
    FileSession f({}, [](StartupSettings& s) { s.comm_buffer = 400; });
    f.s.type("OPEN \"COM1:CS0,DS0\" AS 1\n");
    arrive(f, std::string(300, 'x'));
    size_t from = f.s.output.size();
    f.s.type("PRINT LOC(1);LOF(1);EOF(1)\n");
    EXPECT_EQ(after(f.s.output, from), "БЕЙСИК:\nPRINT LOC(1);LOF(1);EOF(1)\n 255  100  0 \n");
}

// A framing error marks the byte (bit 7) and the next read reports it; a parity error alone
// is ignored without PE and reported with it.
TEST(ComReceive, LineErrorsAreReportedOnTheNextRead) {
    struct Case {
        const char* options;
        uint8_t errors;
        const char* expected;
    };
    const Case cases[] = {
        {"CS0,DS0", serial_port::framing_error, "ERR 57 \n 193 \n"},
        {"CS0,DS0", serial_port::parity_error, " 65 \n"},
        {"CS0,DS0,PE", serial_port::parity_error, "ERR 57 \n 193 \n"},
    };
    for (const Case& c : cases) {
        FileSession f;
        f.s.type("100 ON ERROR GOTO 200\n"
                 "110 PRINT ASC(INPUT$(1,#1)):END\n"
                 "200 PRINT \"ERR\";ERR:RESUME\n"
                 "OPEN \"COM1:" + std::string(c.options) + "\" AS 1\n");
        arrive(f, "A", c.errors);
        size_t from = f.s.output.size();
        f.s.type("GOTO 100\n");
        EXPECT_EQ(after(f.s.output, from), std::string("БЕЙСИК:\nGOTO 100\n") + c.expected)
            << c.options << " " << +c.errors;
    }
}

TEST(ComReceive, CtrlBreakEndsTheWaitForData) {
    FileSession f;
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        f.s.in.break_flag = 1;
        post_attention(f.s.machine, attention::key);
    });
    std::string out = f.run("10 OPEN \"COM1:CS0,DS0\" AS 1:A$=INPUT$(1,#1)\n");
    breaker.join();
    EXPECT_NE(out.find("ОСТАНОВ В СТРОКЕ 10"), std::string::npos) << out;
}

// Real bytes both ways through a pseudo-terminal: LF adds a line feed after every carriage
// return, the port's width wraps lines, and a received FF byte arrives whole.
TEST(ComLine, BytesBothWaysThroughAPseudoTerminal) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    FileSession f(connected_to(pty));
    f.s.type("WIDTH \"COM1:\",5\nOPEN \"COM1:9600,N,8,1,LF\" AS 1\nPRINT #1,\"ABCDEFG\"\n");
    EXPECT_EQ(pty.receive(11), "ABCDE\r\nFG\r\n");
    pty.send("WORLD\r\xFF");
    size_t from = f.s.output.size();
    f.s.type("LINE INPUT #1,A$:PRINT A$;ASC(INPUT$(1,#1))\nCLOSE\n");
    EXPECT_EQ(after(f.s.output, from),
              "БЕЙСИК:\nLINE INPUT #1,A$:PRINT A$;ASC(INPUT$(1,#1))\nWORLD 255 \nБЕЙСИК:\nCLOSE\n");
}

TEST(ComLine, GetAndPutMoveTheirCountAndClearTheRestOfTheRecord) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    FileSession f(connected_to(pty));
    f.s.type("OPEN \"COM1:9600,N,8\" AS 1 LEN=8\nFIELD #1,8 AS R$\nLSET R$=\"ABCDEFGH\"\n"
             "PUT #1,3\n");
    EXPECT_EQ(pty.receive(3), "ABC");
    pty.send("XYZ");
    size_t from = f.s.output.size();
    f.s.type("PRINT ASC(MID$(R$,4));\nGET #1,2:PRINT LEFT$(R$,2);ASC(MID$(R$,3));INPUT$(1,#1)\n");
    EXPECT_EQ(after(f.s.output, from),
              "БЕЙСИК:\nPRINT ASC(MID$(R$,4));\n 0 \n"
              "БЕЙСИК:\nGET #1,2:PRINT LEFT$(R$,2);ASC(MID$(R$,3));INPUT$(1,#1)\nXY 0 Z\n");
}

// The program sends "?" once its trap is on; the far end answers, and the received byte
// calls the handler line.
TEST(ComEvents, OnComGosubRunsWhenAByteArrives) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    FileSession f(connected_to(pty));
    std::thread far_end([&] {
        if (pty.receive(1) == "?") pty.send("X");
    });
    std::string out = f.run("10 ON COM(1) GOSUB 100\n"
                            "20 OPEN \"COM1:9600,N,8\" AS 1\n"
                            "30 COM(1) ON:T=TIMER\n"
                            "40 PRINT #1,\"?\";\n"
                            "50 IF N=0 AND TIMER<T+2 GOTO 50\n"
                            "60 PRINT \"GOT\";N;INPUT$(1,#1):END\n"
                            "100 N=N+1:RETURN\n");
    far_end.join();
    EXPECT_EQ(out, "GOT 1 X\n");
}

} // namespace
} // namespace basic
