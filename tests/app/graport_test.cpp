#include "app/graport.h"

#include "app/colordef.h"
#include "app/pendef.h"
#include "ghost/gscontext.h"
#include "si/classfactory.h"
#include "tests/app/newobject.h"
#include "si/rtclass.h"
#include "tests/support/debugcapture.h"
#include "tests/support/imagefiles.h"
#include "tests/support/objmodel.h"
#include "tests/support/scratchdir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Listing the interpreter's fonts makes the font configuration library
// that it calls keep a block to the end of the process: not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

// A context that keeps what it is sent and answers what the test gives it:
// the port's text and its reading of answers, without the interpreter.
ZU_HANDLE(RecordingContext, GSContext)
class RecordingContext : public GSContext {
    ZU_CLASS(RecordingContext, GSContext)
public:
    RecordingContext() {}

    bool ExecuteText(const char* text, int n) override
    {
        sends.push_back(std::string(text, n > 0 ? size_t(n) : std::strlen(text)));
        if (answer.empty() && !answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
        output += answer;
        answer.clear();
        return runs;
    }
    int GetOutputLength() override { return int(output.size()); }
    bool ReadOutput(char* out, int size) override
    {
        if (size < int(output.size()))
            return false;
        std::memcpy(out, output.data(), output.size());
        if (size > int(output.size()))
            out[output.size()] = '\0';
        output.clear();
        return true;
    }
    bool ClearOutput() override
    {
        output.clear();
        return true;
    }

    // Everything sent, in one text.
    std::string All() const
    {
        std::string all;
        for (const std::string& s : sends)
            all += s;
        return all;
    }

    std::vector<std::string> sends;
    std::string output;
    std::string answer; // what the next text prints
    // What the texts after it print, one each.
    std::vector<std::string> answers;
    bool runs = true; // what ExecuteText answers
};
ZU_CLASS_END(RecordingContext)
ZU_IMPLEMENT_CLASS(RecordingContext, "tests/app/graport_test", ZU_CLASS_PLAIN)

// The port with its collection modes switched by hand, for the appending
// side of the drawing operations.
ZU_HANDLE(CollectingPort, CGraPort)
class CollectingPort : public CGraPort {
    ZU_CLASS(CollectingPort, CGraPort)
public:
    CollectingPort() {}
    void Collect()
    {
        pathMode = true;
        pathOpen = false;
        lastX = lastY = 0.0;
    }
    void Paint() { pathMode = false; }
    void Emit(const char* token) { Put(token); }
    void EmitReal(double value) { PutReal(value); }
    const CGraPathRef& RetPath() const { return path; }
};
ZU_CLASS_END(CollectingPort)
ZU_IMPLEMENT_CLASS(CollectingPort, "tests/app/graport_test", ZU_CLASS_PLAIN)

namespace {

std::string Buffer(const CGraPortRef& port)
{
    return std::string(port->RetBuffer(), size_t(port->RetLength()));
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// One value answer of "printobject": header and one 8-byte object.
std::string Sequence(unsigned char type, uint32_t value)
{
    unsigned char s[12] = {129, 1, 12, 0, type, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; i++)
        s[8 + i] = static_cast<unsigned char>(value >> (8 * i));
    return std::string(reinterpret_cast<char*>(s), 12);
}

std::string RealAnswer(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Sequence(2, bits);
}

// One string answer: header, the string object, its bytes.
std::string Name(const std::string& name, int step_bias = 0, int length_bias = 0)
{
    size_t total = 12 + name.size();
    unsigned char s[12] = {129,
                           1,
                           static_cast<unsigned char>(total + step_bias),
                           0,
                           5,
                           0,
                           static_cast<unsigned char>(name.size() + length_bias),
                           0,
                           8,
                           0,
                           0,
                           0};
    return std::string(reinterpret_cast<char*>(s), 12) + name;
}

class CGraPortTest : public ZuviRuntimeTest {
protected:
    // A port writing into a recording context.
    struct Recorded {
        CGraPortRef port;
        RecordingContextRef context;
    };
    Recorded Record()
    {
        Recorded r{Make<CGraPortRef>(), Make<RecordingContextRef>()};
        r.port->SetTarget(r.context);
        return r;
    }

    static CGraPort::AnswerKind Read(const CGraPortRef& port, const std::string& answer)
    {
        return port->ReadAnswer(reinterpret_cast<const unsigned char*>(answer.data()),
                                int(answer.size()));
    }

    static GSContextRef Display(uint32_t w, uint32_t h)
    {
        GSContextRef c = Make<GSContextRef>();
        EXPECT_TRUE(c->CreateContext(w, h, GS_VIEW_RGB24));
        return c;
    }

    static CColorDefRef Rgb(double r, double g, double b)
    {
        CColorDefRef c = Make<CColorDefRef>();
        c->SetRGB(r, g, b);
        return c;
    }
};

DPoint Pt(double x, double y)
{
    return DPoint{x, y};
}

} // namespace

// ---- Buffer and appenders

TEST_F(CGraPortTest, AppendersWriteTheirTokens)
{
    struct Case {
        const char* what;
        std::function<bool(const CGraPortRef&)> add;
        std::string text;
    } const cases[] = {
        {"real", [](const CGraPortRef& p) { return p->AddReal(1.5); }, "1.500000 "},
        {"negative real", [](const CGraPortRef& p) { return p->AddReal(-0.25); }, "-0.250000 "},
        {"rounded real", [](const CGraPortRef& p) { return p->AddReal(2.0000004); }, "2.000000 "},
        {"int", [](const CGraPortRef& p) { return p->AddInt(-3); }, "-3 "},
        {"operator", [](const CGraPortRef& p) { return p->AddOperator("showpage"); }, "showpage "},
        {"token", [](const CGraPortRef& p) { return p->AddToken("/DeviceGray"); }, "/DeviceGray "},
        {"text", [](const CGraPortRef& p) { return p->AddText("["); }, "["},
        {"string", [](const CGraPortRef& p) { return p->AddString("a(b", 3); }, "(a\\(b) "},
        {"string escapes", [](const CGraPortRef& p) { return p->AddString("x)\\\xe9", 4); },
         "(x\\)\\\\\xe9) "},
        {"bytes with a zero", [](const CGraPortRef& p) { return p->AddBytes("a\0b", 3); },
         std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        CGraPortRef port = Make<CGraPortRef>();
        EXPECT_TRUE(c.add(port)) << c.what;
        EXPECT_EQ(Buffer(port), c.text) << c.what;
    }
}

TEST_F(CGraPortTest, NumbersIgnoreTheProcessLocale)
{
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* const names[] = {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"};
    bool comma = false;
    for (const char* name : names)
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    if (!comma) {
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no French locale installed";
    }
    CGraPortRef port = Make<CGraPortRef>();
    port->AddReal(1.5);
    port->AddInt(-1234567);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(Buffer(port), "1.500000 -1234567 ");
}

TEST_F(CGraPortTest, AppendsStopShortOfTenThousandBytes)
{
    CGraPortRef port = Make<CGraPortRef>();
    std::string fill(9994, ' ');
    ASSERT_TRUE(port->AddText(fill.c_str()));
    EXPECT_FALSE(port->AddToken("abcde")); // 9,994 + 5 + 1 reaches 10,000
    EXPECT_EQ(port->RetLength(), 9994);
    EXPECT_TRUE(port->AddToken("abcd"));
    EXPECT_EQ(port->RetLength(), 9999);
    EXPECT_EQ(Buffer(port).substr(9994), "abcd ");
    // Nothing more fits, in any form.
    EXPECT_FALSE(port->AddText("x"));
    EXPECT_FALSE(port->AddBytes("x", 1));
    EXPECT_TRUE(port->AddBytes("", 0));
    EXPECT_FALSE(port->AddString("", 0));
    EXPECT_FALSE(port->AddReal(1.0));
    EXPECT_FALSE(port->AddInt(1));
    EXPECT_EQ(port->RetLength(), 9999);

    // A string counts its escapes: "(", six escaped bytes, ")" and a space.
    CGraPortRef other = Make<CGraPortRef>();
    std::string most(10000 - 15, ' ');
    ASSERT_TRUE(other->AddText(most.c_str()));
    EXPECT_FALSE(other->AddString("((()))", 6));
    EXPECT_TRUE(other->AddString("((())", 5));
    EXPECT_EQ(other->RetLength(), 9998);
}

TEST_F(CGraPortTest, NumbersOfAnySizeAreWrittenWholeOrRefused)
{
    CGraPortRef port = Make<CGraPortRef>();
    ASSERT_TRUE(port->AddReal(1e300));
    std::string text = Buffer(port);
    EXPECT_EQ(text.size(), 301u + 8u); // 301 digits, ".000000" and the space
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(text.substr(text.size() - 8), ".000000 ");
    EXPECT_TRUE(port->AddReal(-1.7976931348623157e308));
    EXPECT_TRUE(port->AddInt(-2147483647 - 1));
    EXPECT_EQ(Buffer(port).substr(Buffer(port).size() - 12), "-2147483648 ");

    // Near the end a long number is refused whole.
    CGraPortRef full = Make<CGraPortRef>();
    std::string fill(9800, ' ');
    full->AddText(fill.c_str());
    EXPECT_FALSE(full->AddReal(1e300));
    EXPECT_EQ(full->RetLength(), 9800);
}

TEST_F(CGraPortTest, HandlesAreEqualWhenTheyReachTheSamePort)
{
    CGraPortRef a = Make<CGraPortRef>();
    CGraPortRef b = Make<CGraPortRef>();
    CGraPortRef a2 = a;
    CGraPortRef empty;
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == empty);
    EXPECT_TRUE(empty == CGraPortRef());
}

// ---- Sending

TEST_F(CGraPortTest, EmptySendsAndSendsWithoutTarget)
{
    Recorded r = Record();
    r.context->output = "kept";
    EXPECT_TRUE(r.port->Flush());
    EXPECT_TRUE(r.context->sends.empty());
    EXPECT_EQ(r.context->output, "kept"); // not even cleared

    CGraPortRef lone = Make<CGraPortRef>();
    EXPECT_TRUE(lone->AddToken("1 pop"));
    EXPECT_TRUE(lone->Flush());
    EXPECT_EQ(lone->RetLength(), 0);
}

TEST_F(CGraPortTest, SendAddsLineFeedAndReadsTheAnswer)
{
    Recorded r = Record();
    r.port->AddToken("x");
    r.context->answer = RealAnswer(2.5f) + Sequence(4, 1);
    EXPECT_TRUE(r.port->Flush());
    ASSERT_EQ(r.context->sends.size(), 1u);
    EXPECT_EQ(r.context->sends[0], "x \n");
    EXPECT_EQ(r.port->RetResultCount(), 2);
    EXPECT_EQ(r.port->RetResult(0), 2.5);
    EXPECT_EQ(r.port->RetResult(1), 1.0);
    EXPECT_EQ(r.port->RetLength(), 0);

    // Zero bytes inside the text go too: it is sent with its length.
    r.port->AddBytes("(a\0b)", 5);
    EXPECT_TRUE(r.port->Flush());
    EXPECT_EQ(r.context->sends.back(), std::string("(a\0b)\n", 6));

    // No answer: no results.
    r.port->AddToken("y");
    EXPECT_TRUE(r.port->Flush());
    EXPECT_EQ(r.port->RetResultCount(), 0);
}

TEST_F(CGraPortTest, ErrorReportsAreTracedAndTheStackCleared)
{
    struct Case {
        const char* what;
        std::string answer;
        bool runs;
    } const cases[] = {
        {"text report", "Unrecoverable error: undefined in foo\n", false},
        {"binary report", std::string("\x81\x01\x1c\x00\x09\x00\x02\x00", 8) + std::string(20, 'x'),
         true},
        {"values, then a failure", RealAnswer(1.0f), false},
        {"failure without a word", "", false},
    };
    for (const Case& c : cases) {
        DebugCapture capture;
        Recorded r = Record();
        r.port->AddToken("3 0 printobject");
        r.context->answer = RealAnswer(3.0f);
        ASSERT_TRUE(r.port->Flush());
        ASSERT_EQ(r.port->RetResultCount(), 1);
        r.port->AddToken("1 2 foo");
        r.context->answer = c.answer;
        r.context->runs = c.runs;
        EXPECT_FALSE(r.port->Flush()) << c.what;
        ASSERT_EQ(r.context->sends.size(), 3u) << c.what;
        EXPECT_EQ(r.context->sends[2], "clear\n") << c.what;
        EXPECT_NE(capture.DebugText().find("Error=1 2 foo "), std::string::npos) << c.what;
        // The earlier answer is not taken for this send's.
        EXPECT_EQ(r.port->RetResultCount(), 0) << c.what;
    }

    // The trace keeps to what the debug output takes.
    DebugCapture capture;
    Recorded r = Record();
    std::string big(5000, 'a');
    r.port->AddToken(big.c_str());
    r.context->answer = std::string(5000, 'e');
    EXPECT_FALSE(r.port->Flush());
    EXPECT_NE(capture.DebugText().find("Error=aaa"), std::string::npos);
}

TEST_F(CGraPortTest, ReaderTakesValueSequences)
{
    CGraPortRef port = Make<CGraPortRef>();
    std::string four = RealAnswer(1.5f) + RealAnswer(-2.0f) + Sequence(4, 1) + Sequence(4, 0);
    ASSERT_EQ(four.size(), 48u);
    EXPECT_EQ(Read(port, four), CGraPort::ANSWER_VALUES);
    EXPECT_EQ(port->RetResultCount(), 4);
    EXPECT_EQ(port->RetResult(0), 1.5);
    EXPECT_EQ(port->RetResult(1), -2.0);
    EXPECT_EQ(port->RetResult(2), 1.0);
    EXPECT_EQ(port->RetResult(3), 0.0);

    // 50 bytes: not whole sequences; the previous results stay.
    EXPECT_EQ(Read(port, RealAnswer(9.0f) + RealAnswer(9.0f) + RealAnswer(9.0f) + RealAnswer(9.0f) +
                             "zz"),
              CGraPort::ANSWER_VALUES);
    EXPECT_EQ(port->RetResultCount(), 4);
    EXPECT_EQ(port->RetResult(0), 1.5);

    // An integer or a name reads as 0.0.
    EXPECT_EQ(Read(port, Sequence(1, 7) + Sequence(3, 7)), CGraPort::ANSWER_VALUES);
    EXPECT_EQ(port->RetResultCount(), 2);
    EXPECT_EQ(port->RetResult(0), 0.0);
    EXPECT_EQ(port->RetResult(1), 0.0);

    // More than ten: the first ten.
    std::string many;
    for (int i = 0; i < 25; i++)
        many += RealAnswer(float(i));
    EXPECT_EQ(Read(port, many), CGraPort::ANSWER_VALUES);
    EXPECT_EQ(port->RetResultCount(), CGraPort::MAX_RESULTS);
    EXPECT_EQ(port->RetResult(9), 9.0);
    EXPECT_EQ(port->RetResult(10), 0.0);
}

TEST_F(CGraPortTest, ReaderTellsTheOtherAnswers)
{
    struct Case {
        const char* what;
        std::string answer;
        CGraPort::AnswerKind kind;
    } const cases[] = {
        {"nothing", "", CGraPort::ANSWER_EMPTY},
        {"dictionary end", ">>\n", CGraPort::ANSWER_IGNORED},
        {"one '>'", ">", CGraPort::ANSWER_ERROR},
        {"text", "Error: /undefined in foo", CGraPort::ANSWER_ERROR},
        {"binary array", std::string("\x81\x01\x1c\x00\x09\x00\x02\x00", 8),
         CGraPort::ANSWER_ERROR},
        {"executable array", std::string("\x81\x01\x1c\x00\x89\x00\x02\x00", 8),
         CGraPort::ANSWER_ERROR},
        {"one byte of a sequence", "\x81", CGraPort::ANSWER_VALUES},
    };
    for (const Case& c : cases) {
        CGraPortRef port = Make<CGraPortRef>();
        EXPECT_EQ(Read(port, c.answer), c.kind) << c.what;
    }
}

TEST_F(CGraPortTest, ReaderListsFontNamesAndStopsAtBadOnes)
{
    auto names = [](const CGraPortRef& port) {
        std::vector<std::string> out;
        ZuListRef list = port->RetFontNames();
        ZuObjectRef item;
        for (unsigned i = 0; list.IsValid() && list->Get(i, item); i++)
            out.push_back(ZuStringRef(item)->AccessLatin());
        return out;
    };
    typedef std::vector<std::string> Names;
    struct Case {
        const char* what;
        std::string answer;
        Names expected;
    } const cases[] = {
        {"sorted", Name("Times-Roman") + Name("Courier") + Name("Helvetica"),
         Names{"Courier", "Helvetica", "Times-Roman"}},
        {"a 99-byte name", Name(std::string(99, 'n')), Names{std::string(99, 'n')}},
        {"a name of 100 bytes ends the list", Name("A") + Name(std::string(100, 'n')) + Name("B"),
         Names{"A"}},
        {"a zero step ends the list", Name("A") + Name("B", -13) + Name("C"), Names{"A", "B"}},
        {"a name running past the answer", Name("A") + Name("Bold", 0, 40), Names{"A"}},
        {"a cut header", Name("A") + std::string("\x81\x01\x10", 3), Names{"A"}},
        {"another object between", Name("A") + RealAnswer(1.0f) + Name("B"), Names{"A", "B"}},
    };
    for (const Case& c : cases) {
        CGraPortRef port = Make<CGraPortRef>();
        EXPECT_EQ(Read(port, c.answer), CGraPort::ANSWER_FONT_NAMES) << c.what;
        EXPECT_EQ(names(port), c.expected) << c.what;
    }
}

TEST_F(CGraPortTest, OperationsLongerThanTheBufferGoInPieces)
{
    Recorded r = Record();
    r.port->InitGraphics();
    std::string fill(9980, ' ');
    ASSERT_TRUE(r.port->AddText(fill.c_str()));
    ASSERT_TRUE(r.port->DrawLine(Pt(1, 2), Pt(3, 4)));
    ASSERT_EQ(r.context->sends.size(), 2u);
    EXPECT_EQ(r.context->sends[0].size(), 13u + 9980u); // "initgraphics " and the fill
    EXPECT_EQ(r.context->sends[1].back(), '\n');
    std::string all = r.context->All();
    EXPECT_NE(all.find("1.000000 2.000000 moveto 3.000000 4.000000 lineto stroke \n"),
              std::string::npos);
    EXPECT_EQ(Count(all, "setlinewidth"), 1u);

    // A failed piece fails the send.
    ASSERT_TRUE(r.port->AddText(fill.c_str()));
    r.context->runs = false;
    DebugCapture capture;
    EXPECT_FALSE(r.port->DrawLine(Pt(1, 2), Pt(5, 6)));
}

// ---- Graphics state

#define EXPECT_ONCE_BEFORE(text, what, before)                 \
    do {                                                       \
        EXPECT_EQ(Count(text, what), 1u) << what;              \
        EXPECT_LT(text.find(what), text.find(before)) << what; \
    } while (0)

TEST_F(CGraPortTest, StateIsWrittenOnceAndOnlyWhenItChanges)
{
    Recorded r = Record();
    r.port->SetPenColor(Rgb(1, 0, 0));
    r.port->InitGraphics();
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(10, 0)));
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 5), Pt(10, 5)));
    ASSERT_EQ(r.context->sends.size(), 2u);
    const std::string& first = r.context->sends[0];
    EXPECT_EQ(first.substr(0, 13), "initgraphics ");
    for (const char* what :
         {"initmatrix", "setlinewidth", "setlinecap", "setlinejoin", "setmiterlimit", "setdash",
          "/DeviceGray setcolorspace", "1.000000 0.000000 0.000000 setrgbcolor"})
        EXPECT_ONCE_BEFORE(first, what, "moveto");
    EXPECT_EQ(r.context->sends[1], "0.000000 5.000000 moveto 10.000000 5.000000 lineto stroke \n");

    // Other definitions with the same values write nothing.
    r.port->SetPenColor(Rgb(1, 0, 0));
    r.port->SetPen(Make<CPenDefRef>());
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_EQ(r.context->sends.back(),
              "0.000000 0.000000 moveto 1.000000 1.000000 lineto stroke \n");

    // The same definition changed in place writes its new values, and
    // the same values again nothing.
    CColorDefRef changing = Rgb(1, 0, 0);
    r.port->SetPenColor(changing);
    changing->SetRGB(0, 1, 0);
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_EQ(r.context->sends.back().rfind("0.000000 1.000000 0.000000 setrgbcolor 0.", 0), 0u);
    changing->SetTransparency(0.5);
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_EQ(r.context->sends.back().rfind("0.000000 1.000000 0.000000 setrgbcolor 0.", 0), 0u);
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_EQ(r.context->sends.back(),
              "0.000000 0.000000 moveto 1.000000 1.000000 lineto stroke \n");

    // Another colour model writes the colour again.
    CColorDefRef grey = Make<CColorDefRef>();
    grey->SetValue(CColorDef::MODEL_GRAY);
    grey->SetGray(0.5);
    r.port->SetPenColor(grey);
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_EQ(r.context->sends.back().substr(0, 19), "0.500000 setgray 0.");

    // After InitGraphics all of it again.
    r.port->InitGraphics();
    ASSERT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    for (const char* what : {"initmatrix", "setlinewidth", "setdash", "setcolorspace", "setgray"})
        EXPECT_EQ(Count(r.context->sends.back(), what), 1u) << what;
}

TEST_F(CGraPortTest, ColourModelsWriteTheirOperators)
{
    struct Case {
        int model;
        const char* text;
    } const cases[] = {
        {CColorDef::MODEL_RGB, "0.000000 0.000000 1.000000 setrgbcolor "},
        {CColorDef::MODEL_HSB, "0.666667 1.000000 1.000000 sethsbcolor "},
        {CColorDef::MODEL_CMYK, "1.000000 1.000000 0.000000 0.000000 setcmykcolor "},
        {CColorDef::MODEL_GRAY, "0.110000 setgray "},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        CColorDefRef blue = Make<CColorDefRef>();
        blue->SetValue(c.model);
        blue->SetRGB(0, 0, 1);
        r.port->SetPenColor(blue);
        r.port->DrawLine(Pt(0, 0), Pt(1, 1));
        EXPECT_NE(r.context->All().find(c.text), std::string::npos) << c.model;
    }
}

TEST_F(CGraPortTest, InvisibleColoursPaintNothing)
{
    Recorded r = Record();
    CColorDefRef clear = Rgb(1, 0, 0);
    clear->SetTransparency(1.0);
    r.port->SetPenColor(clear);
    r.port->SetFillColor(clear);
    EXPECT_TRUE(r.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    EXPECT_TRUE(r.port->DrawRect(Pt(0, 0), Pt(1, 1), 0.0, true, true));
    std::string all = r.context->All();
    EXPECT_EQ(all.find("stroke"), std::string::npos);
    EXPECT_EQ(all.find("rectfill"), std::string::npos);
    EXPECT_EQ(all.find("setrgbcolor"), std::string::npos);
}

TEST_F(CGraPortTest, DashesAndMiterLimit)
{
    struct Pair {
        double dash;
        double gap;
    };
    struct Case {
        const char* what;
        std::vector<Pair> pairs;
        double offset;
        const char* text;
    } const cases[] = {
        {"one pair", {{3, 2}}, 0.0, "[3.000000 2.000000 ] 0.000000 setdash "},
        {"a pair out of use in between",
         {{3, 2}, {0, 0}, {4, 1}},
         1.5,
         "[3.000000 2.000000 0.000000 0.000000 4.000000 1.000000 ] 1.500000 setdash "},
        {"a dash without a gap", {{3, 0}}, 0.0, "[] 0 setdash "},
        {"the last pair",
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}},
         0.0,
         "[0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 "
         "1.000000 1.000000 ] 0.000000 setdash "},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        CPenDefRef pen = Make<CPenDefRef>();
        for (size_t i = 0; i < c.pairs.size(); i++) {
            pen->SetDash(int(i), c.pairs[i].dash);
            pen->SetGap(int(i), c.pairs[i].gap);
        }
        pen->SetDashOffset(c.offset);
        r.port->SetPen(pen);
        r.port->DrawLine(Pt(0, 0), Pt(1, 1));
        EXPECT_NE(r.context->All().find(c.text), std::string::npos)
            << c.what << ": " << r.context->All();
        EXPECT_EQ(Count(r.context->All(), "setdash"), 1u) << c.what;
    }

    // Only the limit of a round-join pen changes: nothing is written for it.
    Recorded r = Record();
    CPenDefRef round = Make<CPenDefRef>();
    round->SetJoin(1);
    r.port->SetPen(round);
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    round->SetMiterLimit(3.0);
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(r.context->sends.back(),
              "0.000000 0.000000 moveto 1.000000 1.000000 lineto stroke \n");
    // Back to a miter join: the join and the new limit.
    round->SetJoin(0);
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(r.context->sends.back().substr(0, 44),
              "0 setlinejoin 3.000000 setmiterlimit 0.00000");

    // Width, cap and join each by themselves.
    round->SetWidth(0.5);
    round->SetCap(2);
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(r.context->sends.back().substr(0, 34), "0.500000 setlinewidth 2 setlinecap");
}

TEST_F(CGraPortTest, TransformIsWrittenWhenItChanges)
{
    Recorded r = Record();
    CGraTransform t;
    r.port->InitTransform(t);
    EXPECT_EQ(t.dx, 0.0);
    EXPECT_EQ(t.dy, 0.0);
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(t.angle, 0.0);
    t = CGraTransform{10, 20, 2, 30};
    EXPECT_TRUE(r.port->SetTransform(t));
    CGraTransform back;
    r.port->GetTransform(back);
    EXPECT_EQ(back.dx, 10.0);
    EXPECT_EQ(back.angle, 30.0);
    EXPECT_TRUE(r.context->sends.empty()); // nothing written yet

    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(
        r.context->sends.back().find(
            "initmatrix 2.000000 2.000000 scale 10.000000 20.000000 translate 30.000000 rotate "
            "0.000000 setlinewidth "),
        0u);
    r.port->SetTransform(CGraTransform{10, 20, 2, 30});
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(Count(r.context->sends.back(), "initmatrix"), 0u);
    r.port->SetTransform(CGraTransform{10, 20, 2, 31});
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(Count(r.context->sends.back(), "initmatrix"), 1u);
    // InitTransform writes the matrix again at the next painting.
    r.port->InitTransform(t);
    r.port->SetTransform(CGraTransform{10, 20, 2, 31});
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    EXPECT_EQ(Count(r.context->sends.back(), "initmatrix"), 1u);
}

// ---- Drawing

TEST_F(CGraPortTest, RectanglesFillAndStroke)
{
    Recorded r = Record();
    r.port->SetFillColor(Rgb(1, 0, 0));
    r.port->SetPenColor(Rgb(0, 0, 1));
    r.port->InitGraphics();
    r.port->Flush();
    EXPECT_TRUE(r.port->DrawRect(Pt(10, 20), Pt(40, 40), 0.0, true, true));
    std::string const plain = r.context->sends.back();
    EXPECT_NE(plain.find("1.000000 0.000000 0.000000 setrgbcolor 10.000000 20.000000 30.000000 "
                         "20.000000 rectfill "),
              std::string::npos);
    EXPECT_NE(
        plain.find("0.000000 0.000000 1.000000 setrgbcolor 10.000000 20.000000 30.000000 20.000000 "
                   "rectstroke \n"),
        std::string::npos);
    EXPECT_LT(plain.find("setlinewidth"), plain.find("rectstroke"));

    // Turned: about the centre, inside gsave ... grestore.
    EXPECT_TRUE(r.port->DrawRect(Pt(10, 20), Pt(40, 40), 30.0, true, false));
    EXPECT_EQ(r.context->sends.back(),
              "gsave 25.000000 30.000000 translate 30.000000 rotate 1.000000 0.000000 0.000000 "
              "setrgbcolor "
              "-15.000000 -10.000000 30.000000 20.000000 rectfill grestore \n");

    // Nothing to draw: nothing written, nothing sent.
    size_t sends = r.context->sends.size();
    EXPECT_TRUE(r.port->DrawRect(Pt(5, 5), Pt(5, 5), 0.0, true, true));
    EXPECT_TRUE(r.port->DrawRect(Pt(5, 5), Pt(8, 8), 0.0, false, false));
    EXPECT_EQ(r.context->sends.size(), sends);
    EXPECT_EQ(r.port->RetLength(), 0);
}

TEST_F(CGraPortTest, StateSetInsideATurnedRectangleIsWrittenAgainAfterIt)
{
    // "grestore" drops the colour and pen set between "gsave" and it.
    Recorded r = Record();
    CColorDefRef red = Rgb(1, 0, 0);
    r.port->SetFillColor(red);
    r.port->SetPenColor(red);
    r.port->InitGraphics();
    r.port->DrawRect(Pt(0, 0), Pt(10, 10), 45.0, true, true);
    r.port->DrawLine(Pt(0, 0), Pt(10, 10));
    const std::string& line = r.context->sends.back();
    EXPECT_NE(line.find("1.000000 0.000000 0.000000 setrgbcolor"), std::string::npos) << line;
    EXPECT_NE(line.find("setlinewidth"), std::string::npos) << line;
    EXPECT_NE(line.find("/DeviceGray setcolorspace"), std::string::npos) << line;
}

TEST_F(CGraPortTest, PaintingShapes)
{
    struct Case {
        const char* what;
        std::function<bool(const CGraPortRef&)> draw;
        std::string text;
    } const cases[] = {
        {"circle", [](const CGraPortRef& p) { return p->DrawCircle(Pt(5, 6), 2); },
         "7.000000 6.000000 moveto 5.000000 6.000000 2.000000 0 360 arc stroke \n"},
        {"curve",
         [](const CGraPortRef& p) { return p->DrawCurve(Pt(0, 1), Pt(2, 3), Pt(4, 5), Pt(6, 7)); },
         "0.000000 1.000000 moveto 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000 curveto "
         "stroke \n"},
        {"round corner",
         [](const CGraPortRef& p) {
             return p->DrawRoundCorner(Pt(0, 0), Pt(10, 0), Pt(10, 10), 3);
         },
         "0.000000 0.000000 moveto 10.000000 0.000000 10.000000 10.000000 3.000000 arct "
         "10.000000 10.000000 lineto stroke \n"},
        // A radius larger than the legs allow is drawn as the largest whose
        // arc touches both legs within them: r / tan(a / 2) from the corner.
        {"round corner larger than its legs",
         [](const CGraPortRef& p) {
             return p->DrawRoundCorner(Pt(0, 0), Pt(10, 0), Pt(10, 10), 1000);
         },
         "0.000000 0.000000 moveto 10.000000 0.000000 10.000000 10.000000 10.000000 arct "
         "10.000000 10.000000 lineto stroke \n"},
        {"round corner with a short leg",
         [](const CGraPortRef& p) { return p->DrawRoundCorner(Pt(0, 0), Pt(10, 0), Pt(10, 4), 5); },
         "0.000000 0.000000 moveto 10.000000 0.000000 10.000000 4.000000 4.000000 arct "
         "10.000000 4.000000 lineto stroke \n"},
        {"round corner of sixty degrees",
         [](const CGraPortRef& p) {
             return p->DrawRoundCorner(Pt(0, 0), Pt(10, 0), Pt(5, 8.660254037844386), 6);
         },
         "0.000000 0.000000 moveto 10.000000 0.000000 5.000000 8.660254 5.773503 arct "
         "5.000000 8.660254 lineto stroke \n"},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        r.port->DrawLine(Pt(0, 0), Pt(0, 0)); // the state goes first
        EXPECT_TRUE(c.draw(r.port)) << c.what;
        EXPECT_EQ(r.context->sends.back(), c.text) << c.what;
    }
    // An arc paints nothing by itself.
    Recorded r = Record();
    EXPECT_TRUE(r.port->DrawEllipseArc(Pt(0, 0), Pt(5, 5), 0, 90, 0, 223));
    EXPECT_TRUE(r.context->sends.empty());
}

TEST_F(CGraPortTest, CollectingAppendsSegments)
{
    CollectingPort* raw = nullptr;
    CollectingPortRef port = Make<CollectingPortRef>();
    raw = port.CheckAndResolve();
    RecordingContextRef context = Make<RecordingContextRef>();
    port->SetTarget(context);
    port->DrawLine(Pt(0, 0), Pt(0, 0)); // the state goes first
    raw->Collect();
    EXPECT_TRUE(port->DrawLine(Pt(1, 1), Pt(2, 2)));
    EXPECT_TRUE(port->DrawLine(Pt(2, 2), Pt(3, 1))); // goes on from the last point
    EXPECT_TRUE(port->DrawCurve(Pt(3, 1), Pt(4, 0), Pt(5, 0), Pt(6, 1)));
    EXPECT_TRUE(port->DrawRoundCorner(Pt(6, 1), Pt(8, 1), Pt(8, 3), 1));
    EXPECT_TRUE(port->DrawCircle(Pt(0, 0), 4)); // starts anew
    EXPECT_TRUE(port->DrawRect(Pt(0, 0), Pt(2, 3), 30.0, true, true));
    EXPECT_TRUE(port->DrawLine(Pt(0, 0), Pt(1, 0))); // goes on from the rectangle's corner
    const std::vector<std::string> expected = {
        "1.000000 1.000000 moveto 2.000000 2.000000 lineto \n",
        "3.000000 1.000000 lineto \n",
        "4.000000 0.000000 5.000000 0.000000 6.000000 1.000000 curveto \n",
        "8.000000 1.000000 8.000000 3.000000 1.000000 arct 8.000000 3.000000 lineto \n",
        "4.000000 0.000000 moveto 0.000000 0.000000 4.000000 0 360 arc \n",
        "0.000000 0.000000 moveto 2.000000 0.000000 lineto 2.000000 3.000000 lineto "
        "0.000000 3.000000 lineto 0.000000 0.000000 lineto closepath \n",
        "1.000000 0.000000 lineto \n",
    };
    ASSERT_EQ(context->sends.size(), 1 + expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(context->sends[i + 1], expected[i]) << i;
}

TEST_F(CGraPortTest, CollectingEllipticArcs)
{
    struct Case {
        const char* what;
        DPoint radii;
        double a1, a2;
        int kind;
        std::string text; // empty: nothing appended
    } const cases[] = {
        {"open",
         {4, 2},
         0,
         90,
         223,
         "10.000000 20.000000 translate 15.000000 rotate 1 0.500000 scale 4.000000 0.000000 moveto "
         "0 0 4.000000 0.000000 90.000000 arc currentpoint moveto 1 2.000000 scale -15.000000 "
         "rotate -10.000000 -20.000000 "
         "translate \n"},
        {"pie",
         {4, 2},
         0,
         90,
         225,
         "10.000000 20.000000 translate 15.000000 rotate 1 0.500000 scale 0 0 moveto "
         "0 0 4.000000 0.000000 90.000000 arc 1 2.000000 scale -15.000000 rotate -10.000000 "
         "-20.000000 "
         "translate \n"},
        {"whole",
         {4, 4},
         30,
         30,
         222,
         "10.000000 20.000000 translate 15.000000 rotate 1 1.000000 scale 4.000000 0.000000 moveto "
         "0 0 4.000000 0.000000 360.000000 arc 1 1.000000 scale -15.000000 rotate -10.000000 "
         "-20.000000 "
         "translate \n"},
        {"flat", {4, 0}, 0, 90, 224, ""},
        {"no width", {0, 4}, 0, 90, 224, ""},
        {"equal angles", {4, 2}, 45, 45, 224, ""},
    };
    for (const Case& c : cases) {
        CollectingPortRef port = Make<CollectingPortRef>();
        RecordingContextRef context = Make<RecordingContextRef>();
        port->SetTarget(context);
        port.CheckAndResolve()->Collect();
        EXPECT_TRUE(port->DrawEllipseArc(Pt(10, 20), c.radii, c.a1, c.a2, 15, c.kind)) << c.what;
        if (c.text.empty()) {
            EXPECT_TRUE(context->sends.empty()) << c.what;
        } else {
            ASSERT_EQ(context->sends.size(), 1u) << c.what;
            EXPECT_EQ(context->sends[0], c.text) << c.what;
        }
    }
}

TEST_F(CGraPortTest, FancyPensRecordTheirSegments)
{
    CollectingPortRef port = Make<CollectingPortRef>();
    CollectingPort* raw = port.CheckAndResolve();
    CPenDefRef plain = Make<CPenDefRef>();
    port->SetPen(plain);
    port->DrawLine(Pt(0, 0), Pt(10, 0));
    EXPECT_TRUE(raw->RetPath().IsInvalid());

    CPenDefRef fancy = Make<CPenDefRef>();
    fancy->SetValue(CPenDef::KIND_FANCY);
    port->SetPen(fancy);
    // Painting at once: each drawing starts the path anew.
    EXPECT_TRUE(port->DrawLine(Pt(0, 0), Pt(10, 0)));
    ASSERT_TRUE(raw->RetPath().IsValid());
    EXPECT_EQ(raw->RetPath()->RetCount(), 5);
    EXPECT_TRUE(port->DrawCurve(Pt(0, 0), Pt(1, 1), Pt(2, 1), Pt(3, 0)));
    EXPECT_EQ(raw->RetPath()->RetCount(), 9);
    EXPECT_EQ(raw->RetPath()->RetNumber(0), 2.0);

    // Collecting: the segments add up.
    raw->Collect();
    raw->RetPath()->Clear();
    EXPECT_TRUE(port->DrawLine(Pt(0, 0), Pt(10, 0)));
    EXPECT_TRUE(port->DrawRoundCorner(Pt(10, 0), Pt(20, 0), Pt(20, 10), 2));
    EXPECT_TRUE(port->DrawEllipseArc(Pt(0, 0), Pt(5, 5), 0, 90, 0, 223));
    EXPECT_TRUE(port->DrawCircle(Pt(0, 0), 3)); // circles are not recorded
    EXPECT_EQ(raw->RetPath()->RetCount(), 5 + 9 + 4 * 9);
}

// ---- Page

TEST_F(CGraPortTest, PageOperations)
{
    Recorded r = Record();
    r.port->InitGraphics();
    EXPECT_TRUE(r.context->sends.empty()); // waits for the next send
    EXPECT_TRUE(r.port->ErasePage());
    EXPECT_TRUE(r.port->ShowPage());
    ASSERT_EQ(r.context->sends.size(), 2u);
    EXPECT_EQ(r.context->sends[0], "initgraphics erasepage \n");
    EXPECT_EQ(r.context->sends[1], "showpage \n");
}

TEST_F(CGraPortTest, HalftoneScreens)
{
    struct Case {
        const char* what;
        CGraScreen screen;
        bool ok;
        std::string text;
    } const cases[] = {
        {"default screen", {150, 0.5, 0, false, false}, true, "150.000000 .sethiresscreen \n"},
        // The mirror goes into the matrices drawn after, not here.
        {"round dot, negative, mirror",
         {60, 0.785398163375, 1, true, true},
         true,
         "60.000000 45.000000 { 180 mul cos exch 180 mul cos add 2 div } bind setscreen "
         "{ 1 exch sub } bind settransfer \n"},
        {"line",
         {60, 0, 7, false, false},
         true,
         "60.000000 0.000000 { exch pop } bind setscreen \n"},
        {"spot 9", {60, 0, 9, false, false}, false, ""},
        {"spot -1", {60, 0, -1, false, false}, false, ""},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        EXPECT_EQ(r.port->SetScreen(c.screen), c.ok) << c.what;
        EXPECT_EQ(r.context->All(), c.text) << c.what;
    }
}

// A print's mirror: every matrix written after the screen starts with the
// reflection about the page's upright axis through its centre, where the
// page's transform puts them on the paper (a page turned a quarter has
// that axis across the paper); a screen without the mirror takes it away.
TEST_F(CGraPortTest, TheMirrorIsWrittenIntoEveryMatrix)
{
    struct Case {
        const char* what;
        CGraTransform page;
        std::string reflection;
    } const cases[] = {
        {"upright",
         {105, 148.5, 2, 0},
         "[ -1.000000 0.000000 0.000000 1.000000 420.000000 0.000000 ] concat "},
        {"turned",
         {105, 148.5, 2, 90},
         "[ 1.000000 0.000000 0.000000 -1.000000 0.000000 594.000000 ] concat "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorded r = Record();
        r.port->InitGraphics();
        r.port->SetTransform(c.page);
        ASSERT_TRUE(r.port->SetScreen({60, 0, 7, false, true}));
        EXPECT_EQ(Count(r.context->All(), "concat"), 0u);
        r.port->DrawLine(Pt(0, 0), Pt(1, 1));
        const std::string matrix = "initmatrix " + c.reflection + "2.000000 2.000000 scale ";
        EXPECT_NE(r.context->sends.back().find(matrix), std::string::npos)
            << r.context->sends.back();
        // A shadow's shifted transform: mirrored as the rest.
        CGraTransform shifted = c.page;
        shifted.dx += 1.0;
        r.port->SetTransform(shifted);
        r.port->DrawLine(Pt(0, 0), Pt(1, 1));
        EXPECT_NE(r.context->sends.back().find(matrix), std::string::npos);
        ASSERT_TRUE(r.port->SetScreen({60, 0, 7, false, false}));
        r.port->DrawLine(Pt(0, 0), Pt(1, 1));
        EXPECT_EQ(r.context->sends.back().find("initmatrix 2.000000 2.000000 scale "), 0u)
            << r.context->sends.back();
    }
}

// ---- Against the interpreter

TEST_F(CGraPortTest, AnswersOfTheInterpreter)
{
    GSContextRef context = Display(40, 40);
    CGraPortRef port = Make<CGraPortRef>();
    port->SetTarget(context);
    ASSERT_TRUE(port->InitBinaryMode());

    port->AddToken(
        "1.5 0 printobject -2.25 0 printobject 100.0 0 printobject 0.125 0 printobject flush");
    ASSERT_TRUE(port->Flush());
    ASSERT_EQ(port->RetResultCount(), 4);
    EXPECT_EQ(port->RetResult(0), 1.5);
    EXPECT_EQ(port->RetResult(1), -2.25);
    EXPECT_EQ(port->RetResult(2), 100.0);
    EXPECT_EQ(port->RetResult(3), 0.125);

    port->AddToken("newpath 0 0 moveto 10 0 lineto 10 10 lineto closepath 5 2 ineofill 0 "
                   "printobject flush newpath");
    ASSERT_TRUE(port->Flush());
    ASSERT_EQ(port->RetResultCount(), 1);
    EXPECT_EQ(port->RetResult(0), 1.0);

    {
        DebugCapture capture;
        port->AddToken("1 2 3 nosuchoperator");
        EXPECT_FALSE(port->Flush());
        EXPECT_NE(capture.DebugText().find("Error=1 2 3 nosuchoperator"), std::string::npos);
        EXPECT_NE(capture.DebugText().find("undefined"), std::string::npos);
    }
    // The stack was cleared and the next send works.
    port->AddToken("count 0 eq 0 printobject flush");
    ASSERT_TRUE(port->Flush());
    ASSERT_EQ(port->RetResultCount(), 1);
    EXPECT_EQ(port->RetResult(0), 1.0);

    port->AddToken("(>>\n) print flush");
    EXPECT_TRUE(port->Flush());

    // A whole buffer of 9,999 bytes is sent whole.
    std::string tail = "7.5 0 printobject flush";
    port->AddText(std::string(9999 - tail.size() - 1, ' ').c_str());
    ASSERT_TRUE(port->AddToken(tail.c_str()));
    ASSERT_EQ(port->RetLength(), 9999);
    ASSERT_TRUE(port->Flush());
    ASSERT_EQ(port->RetResultCount(), 1);
    EXPECT_EQ(port->RetResult(0), 7.5);
}

TEST_F(CGraPortTest, PiecesReachTheInterpreterAndAnswersComeAfterTheLast)
{
    GSContextRef context = Display(40, 40);
    CollectingPortRef port = Make<CollectingPortRef>();
    port->SetTarget(context);
    ASSERT_TRUE(port->InitBinaryMode());
    CollectingPort* raw = port.CheckAndResolve();
    raw->Emit("1.0 0 printobject");
    for (int i = 0; i < 3000; i++)
        raw->Emit("1 pop");
    raw->Emit("2.0 0 printobject flush");
    ASSERT_TRUE(port->Flush());
    ASSERT_EQ(port->RetResultCount(), 2);
    EXPECT_EQ(port->RetResult(0), 1.0);
    EXPECT_EQ(port->RetResult(1), 2.0);
}

namespace {

// Renders hand-written PostScript with the gs program into a 24-bit image,
// top row first; empty when it could not.
std::vector<unsigned char> RenderWithGs(const std::string& postscript, int w, int h)
{
    ScratchDir dir;
    std::string const ps = dir.Path() + "/reference.ps";
    std::string const ppm = dir.Path() + "/reference.ppm";
    {
        std::ofstream out(ps);
        out << postscript;
    }
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -g" +
                          std::to_string(w) + "x" + std::to_string(h) + " -sOutputFile=" + ppm +
                          " " + ps + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(ppm, std::ios::binary);
    // "P6", width, height and 255, with comment lines between.
    std::string fields[4];
    for (int i = 0; i < 4 && in;) {
        in >> fields[i];
        if (fields[i][0] == '#')
            std::getline(in, fields[i]);
        else
            i++;
    }
    in.get();
    const std::string& magic = fields[0];
    const int pw = std::atoi(fields[1].c_str());
    const int ph = std::atoi(fields[2].c_str());
    if (magic != "P6" || pw != w || ph != h)
        return {};
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    return in ? rgb : std::vector<unsigned char>();
}

} // namespace

TEST_F(CGraPortTest, PixelsEqualThoseOfTheBareInterpreter)
{
    const int w = 64, h = 48;
    GSContextRef context = Display(w, h);
    CGraPortRef port = Make<CGraPortRef>();
    port->SetTarget(context);
    ASSERT_TRUE(port->InitBinaryMode());
    port->InitGraphics();
    ASSERT_TRUE(port->ErasePage());
    port->SetFillColor(Rgb(1, 0, 0));
    port->SetPenColor(Rgb(0, 0, 0));
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(3.0);
    port->SetPen(pen);
    ASSERT_TRUE(port->DrawRect(Pt(8, 6), Pt(40, 30), 0.0, true, false));
    ASSERT_TRUE(port->DrawLine(Pt(4, 40), Pt(60, 10)));
    context->ReadBack();

    std::vector<unsigned char> expected = RenderWithGs(
        "1 0 0 setrgbcolor 8 6 32 24 rectfill 0 setgray 3 setlinewidth 0 setlinecap 0 setlinejoin "
        "4 40 moveto 60 10 lineto stroke showpage\n",
        w, h);
    ASSERT_FALSE(expected.empty()) << "the gs program did not render";
    const unsigned char* got = context->RetBuffer();
    ASSERT_NE(got, nullptr);
    size_t red = 0, black = 0, differ = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* g = got + (size_t(y) * w + x) * 3;             // BGR
            const unsigned char* e = expected.data() + (size_t(y) * w + x) * 3; // RGB
            if (g[2] != e[0] || g[1] != e[1] || g[0] != e[2])
                differ++;
            red += e[0] == 255 && e[1] == 0 && e[2] == 0;
            black += e[0] == 0 && e[1] == 0 && e[2] == 0;
        }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(red, 500u);
    EXPECT_GT(black, 100u);
}

// ---- Collection modes, fills, text and brushes

namespace {

// The answer of "pathbbox" and four "printobject": ury first.
std::string BoxAnswer(float llx, float lly, float urx, float ury)
{
    return RealAnswer(ury) + RealAnswer(urx) + RealAnswer(lly) + RealAnswer(llx);
}

// A square outline drawn with four lines.
void Square(const CGraPortRef& port, double x1, double y1, double x2, double y2)
{
    port->DrawLine(Pt(x1, y1), Pt(x2, y1));
    port->DrawLine(Pt(x2, y1), Pt(x2, y2));
    port->DrawLine(Pt(x2, y2), Pt(x1, y2));
    port->DrawLine(Pt(x1, y2), Pt(x1, y1));
}

// The points of every "x y op" in the text.
std::vector<DPoint> PointsBefore(const std::string& text, const std::string& op)
{
    std::vector<DPoint> out;
    std::string const key = " " + op + " ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t begin = at;
        for (int spaces = 0; begin > 0; begin--)
            if (text[begin - 1] == ' ' && ++spaces == 2)
                break;
        // begin is at the start of "x".
        char* end = nullptr;
        const double x = std::strtod(text.c_str() + begin, &end);
        const double y = std::strtod(end, nullptr);
        out.push_back(Pt(x, y));
    }
    return out;
}

// A brush of one shape through the points (the first is its start), in
// colours c0 (initial) and c1 (final).
CPatternDefRef ShapeBrush(const std::vector<DPoint>& points, int flags, int c0 = 0, int c1 = 0,
                          double width = 0.1)
{
    CPatternDefRef brush = Make<CPatternDefRef>();
    brush->Clear();
    int used = 0;
    double header[12] = {10, double(flags), double(c0),  double(c1),  width,      width, 0,
                         0,  points[0].x,   points[0].y, points[0].x, points[0].y};
    brush->InsertElement(used, header);
    for (size_t i = 1; i < points.size(); i++) {
        brush->GetLength(used);
        double point[5] = {20, points[i].x, points[i].y, points[i].x, points[i].y};
        brush->InsertElement(used, point);
    }
    return brush;
}

// The unit square about the origin, closed.
std::vector<DPoint> UnitSquare()
{
    return {Pt(-0.5, -0.5), Pt(0.5, -0.5), Pt(0.5, 0.5), Pt(-0.5, 0.5), Pt(-0.5, -0.5)};
}

} // namespace

class CGraPortLiveTest : public CGraPortTest {
protected:
    // A port drawing into a white display context of w x h pixels.
    void Start(uint32_t width, uint32_t height)
    {
        w = int(width);
        h = int(height);
        context = Display(width, height);
        port = Make<CGraPortRef>();
        port->SetTarget(context);
        ASSERT_TRUE(port->InitBinaryMode());
        port->InitGraphics();
        ASSERT_TRUE(port->ErasePage());
    }
    // The pixel at user (x, y) of a port at scale 1, as {r, g, b}.
    std::vector<int> Pixel(int x, int y)
    {
        context->ReadBack();
        const unsigned char* row =
            context->RetBuffer() + size_t(h - 1 - y) * context->RetRowBytes();
        const unsigned char* p = row + 3 * x;
        return {p[2], p[1], p[0]};
    }
    bool Dark(int x, int y)
    {
        std::vector<int> p = Pixel(x, y);
        return p[0] + p[1] + p[2] < 3 * 128;
    }
    bool White(int x, int y) { return Pixel(x, y) == std::vector<int>{255, 255, 255}; }
    // The dark pixels of the whole context: ink there.
    int DarkPixels()
    {
        int dark = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                dark += Dark(x, y);
        return dark;
    }

    // The handles let go before the runtime stops.
    void TearDown() override
    {
        port = CGraPortRef();
        context = GSContextRef();
        CGraPortTest::TearDown();
    }

    GSContextRef context;
    CGraPortRef port;
    int w = 0;
    int h = 0;
};

TEST_F(CGraPortTest, EndPathFillsAndStrokesTheCollectedPath)
{
    Recorded r = Record();
    r.port->SetFillColor(Rgb(1, 0, 0));
    r.port->SetPenColor(Rgb(0, 0, 1));
    // The colour is written by a first fill.
    r.port->BeginPath();
    Square(r.port, 0, 0, 10, 10);
    EXPECT_TRUE(r.port->EndPath(true, false, true));
    EXPECT_NE(r.context->sends.back().find("1.000000 0.000000 0.000000 setrgbcolor"),
              std::string::npos);
    r.port->BeginPath();
    Square(r.port, 0, 0, 10, 10);
    const size_t before = r.context->sends.size();
    EXPECT_TRUE(r.port->EndPath(true, false, true));
    ASSERT_EQ(r.context->sends.size(), before + 1);
    EXPECT_EQ(r.context->sends.back(), "closepath gsave eofill grestore newpath \n");
    // The four lines meet: one subpath.
    std::string const all = r.context->All();
    EXPECT_EQ(Count(all, "moveto"), 2u);

    // Fill and stroke: the stroke colour after the fill.
    r.port->BeginPath();
    Square(r.port, 0, 0, 10, 10);
    EXPECT_TRUE(r.port->EndPath(true, true, false));
    std::string const both = r.context->sends.back();
    EXPECT_EQ(both.substr(0, 22), "gsave eofill grestore ") << both;
    EXPECT_EQ(both.substr(both.size() - 55),
              "0.000000 0.000000 1.000000 setrgbcolor stroke newpath \n");

    // Out of path mode: false, nothing written.
    const size_t sends = r.context->sends.size();
    EXPECT_FALSE(r.port->EndPath(true, true, true));
    r.port->BeginHitTest();
    r.port->DrawLine(Pt(0, 0), Pt(5, 5));
    EXPECT_FALSE(r.port->EndPath(true, true, true));
    EXPECT_EQ(r.context->sends.size(), sends + 1); // the line only
    EXPECT_EQ(r.port->RetLength(), 0);
}

TEST_F(CGraPortTest, DeferredDrawingsGoWithTheNextSendThatReadsAnswers)
{
    // The same drawings written at once and deferred: the same text, line
    // feeds included, the deferred one in a single send at Flush.
    Recorded now = Record();
    Recorded later = Record();
    later.port->SetDeferred(true);
    for (const Recorded* r : {&now, &later}) {
        EXPECT_TRUE(r->port->DrawLine(Pt(0, 0), Pt(1, 2)));
        EXPECT_TRUE(r->port->DrawRect(Pt(0, 0), Pt(3, 4), 0.0, false, true));
        EXPECT_TRUE(r->port->DrawCircle(Pt(5, 5), 2.0));
    }
    EXPECT_EQ(now.context->sends.size(), 3u);
    EXPECT_TRUE(later.context->sends.empty());
    later.port->SetDeferred(false);
    EXPECT_TRUE(later.context->sends.empty()); // turning it off sends nothing
    EXPECT_TRUE(later.port->Flush());
    ASSERT_EQ(later.context->sends.size(), 1u);
    EXPECT_EQ(later.context->sends[0], now.context->All());

    // A hit test sends the kept drawings before its question, and reads
    // the answer of the whole.
    Recorded hit = Record();
    hit.port->SetDeferred(true);
    hit.port->DrawLine(Pt(0, 0), Pt(1, 0));
    hit.port->BeginHitTest();
    Square(hit.port, 0, 0, 10, 10);
    hit.context->answer = Sequence(4, 1);
    EXPECT_TRUE(hit.port->EndHitTest(Pt(5, 5), 1.0, true, false, true));
    ASSERT_GE(hit.context->sends.size(), 1u);
    const std::string& first = hit.context->sends[0];
    EXPECT_LT(first.find("lineto"), first.find("ineofill"));

    // A deferred drawing the interpreter refuses answers true; Flush tells.
    Recorded failing = Record();
    failing.port->SetDeferred(true);
    failing.context->runs = false;
    EXPECT_TRUE(failing.port->DrawLine(Pt(0, 0), Pt(1, 1)));
    failing.port->SetDeferred(false);
    EXPECT_FALSE(failing.port->Flush());
}

TEST_F(CGraPortTest, NumbersRoundAsTheCLibraryDoes)
{
    // Close to a half in the sixth decimal, a sign on a zero, the largest
    // numbers of the short way and beyond it: the text of "%f".
    const double values[] = {0.0,           -0.0,           0.0000005,       -0.0000005,
                             0.0000015,     0.0000025,      -0.0000001,      0.1234565,
                             2.675,         1.0000005,      999999.9999995,  1099511.627775,
                             1099511.62778, 1099511.627776, 1234567.8901235, 0.1,
                             -3.14159265,   255.0 / 256.0,  1.0 / 3.0,       -2.0 / 3.0};
    for (double v : values) {
        CGraPortRef port = Make<CGraPortRef>();
        ASSERT_TRUE(port->AddReal(v));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f ", v);
        EXPECT_EQ(Buffer(port), expected) << v;
    }
}

TEST_F(CGraPortTest, NumbersDrawnAreWrittenAsAppended)
{
    // The drawings write their numbers in place; each must read as the
    // appender's "%f" text: zeros and signs, whole numbers of every width,
    // halves and the rounding edge of the sixth decimal, the largest
    // numbers of the short way and beyond, tiny numbers, and those that
    // are no numbers, which are written as the conversion writes them.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* text; // "%f" when empty
    };
    const Case cases[] = {
        {0.0, ""},
        {-0.0, ""},
        {1.0, ""},
        {-7.0, ""},
        {10.0, ""},
        {99.0, ""},
        {100.0, ""},
        {12345.0, ""},
        {999999.0, ""},
        {1000000.0, ""},
        {1099511.0, ""},
        {1099512.0, ""},
        {0.5, ""},
        {-2.5, ""},
        {0.0000005, ""},
        {-0.0000005, ""},
        {0.0000015, ""},
        {0.0000025, ""},
        {0.1234565, ""},
        {2.675, ""},
        {1.0000005, ""},
        {999999.9999995, ""},
        {9.9999995, ""},
        {99.99999949, ""},
        {1099511.627775, ""},
        {1099511.627776, ""},
        {1e7, ""},
        {-1e15, ""},
        {1e300, ""},
        {1e-7, ""},
        {-4.9999999e-7, ""},
        {5e-324, ""},
        {255.0 / 256.0, ""},
        {1.0 / 3.0, ""},
        {-2.0 / 3.0, ""},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "-nan"},
    };
    for (const Case& c : cases) {
        char expected[400];
        if (*c.text)
            std::snprintf(expected, sizeof expected, "%s ", c.text);
        else
            std::snprintf(expected, sizeof expected, "%f ", c.value);
        CollectingPortRef drawn = Make<CollectingPortRef>();
        drawn->EmitReal(c.value);
        EXPECT_EQ(Buffer(drawn), expected) << c.value;
        CGraPortRef appended = Make<CGraPortRef>();
        ASSERT_TRUE(appended->AddReal(c.value));
        EXPECT_EQ(Buffer(appended), expected) << c.value;
    }
    // Every colour component of a byte, and numbers a step of the last
    // decimal around its halves.
    for (int i = 0; i <= 255; i++) {
        const double values[] = {i / 255.0, -i / 255.0, i * 4321.5 + 0.0000005,
                                 i * 3.0 + 0.0000025 * (i % 7), i * 1e-6 - 5e-7};
        for (double v : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%f ", v);
            CollectingPortRef drawn = Make<CollectingPortRef>();
            drawn->EmitReal(v);
            ASSERT_EQ(Buffer(drawn), expected) << v;
        }
    }
}

// A port keeps the text of the numbers it wrote last: a number written
// again, or one that differs from it by its last bit or its sign only,
// still reads as its own "%f" text. Seeded sequences that draw each
// number from a few kept ones, their neighbours and fresh ones.
TEST_F(CGraPortTest, NumbersWrittenAgainReadAsTheirOwnText)
{
    for (unsigned seed : {1u, 7u, 20261215u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto next = [&seed](unsigned range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        std::vector<double> pool = {0.0, -0.0, 1.0 / 3.0, -138.5, 0.0000025, 1.0000005, 2.0};
        CollectingPortRef drawn = Make<CollectingPortRef>();
        std::string expected;
        for (int i = 0; i < 400; ++i) {
            double v = pool[next(unsigned(pool.size()))];
            switch (next(4)) {
            case 0:
                v = std::nextafter(v, next(2) ? 1e9 : -1e9);
                break;
            case 1:
                v = -v;
                break;
            case 2:
                v = (double(next(2000000)) - 1000000.0) / double(1 + next(9999));
                pool[next(unsigned(pool.size()))] = v;
                break;
            default:
                break;
            }
            char text[64];
            std::snprintf(text, sizeof text, "%f ", v);
            expected += text;
            drawn->EmitReal(v);
        }
        EXPECT_EQ(Buffer(drawn), expected);
    }
}

TEST_F(CGraPortTest, HitTestsWriteTheirQuestions)
{
    Recorded r = Record();
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(0.5);
    r.port->SetPen(pen);
    r.port->DrawLine(Pt(0, 0), Pt(1, 0)); // the pen as it is: 0.5
    r.port->BeginHitTest();
    Square(r.port, 0, 0, 10, 10);
    r.context->answer = Sequence(4, 1);
    EXPECT_TRUE(r.port->EndHitTest(Pt(5, 5), 2.0, true, true, true));
    std::string const inside = r.context->All();
    EXPECT_NE(inside.find("closepath 5.000000 5.000000 ineofill 0 printobject flush \n"),
              std::string::npos);
    EXPECT_EQ(inside.find("instroke"), std::string::npos);

    // A miss of the fill goes on with the stroke, the pen widened to 3 / zoom.
    r.port->BeginHitTest();
    Square(r.port, 0, 0, 10, 10);
    r.context->answers = {Sequence(4, 0), Sequence(4, 1)};
    const size_t first = r.context->sends.size();
    EXPECT_TRUE(r.port->EndHitTest(Pt(10, 5), 2.0, true, true, true));
    ASSERT_EQ(r.context->sends.size(), first + 3); // fill, stroke, newpath
    EXPECT_EQ(r.context->sends[first + 1],
              "1.500000 setlinewidth 10.000000 5.000000 instroke 0 printobject flush \n");
    EXPECT_EQ(r.context->sends[first + 2], "newpath \n");
    // The next painting writes the pen's own width.
    r.port->DrawLine(Pt(0, 0), Pt(1, 0));
    EXPECT_EQ(r.context->sends.back().substr(0, 22), "0.500000 setlinewidth ");

    // No hit: false; out of hit-test mode: false and nothing written.
    r.port->BeginHitTest();
    Square(r.port, 0, 0, 10, 10);
    r.context->answers = {Sequence(4, 0)};
    EXPECT_FALSE(r.port->EndHitTest(Pt(50, 50), 2.0, true, false, true));
    const size_t sends = r.context->sends.size();
    EXPECT_FALSE(r.port->EndHitTest(Pt(5, 5), 1.0, true, true, true));
    EXPECT_EQ(r.context->sends.size(), sends);
}

TEST_F(CGraPortTest, BoundsAskForTheBoxOfTheOutline)
{
    Recorded r = Record();
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(4.0);
    r.port->SetPen(pen);
    r.port->DrawLine(Pt(0, 0), Pt(1, 0));
    r.port->BeginBounds();
    Square(r.port, 0, 0, 10, 10);
    r.context->answer = BoxAnswer(1, 2, 3, 4);
    DRect box = {};
    EXPECT_TRUE(r.port->EndBounds(box, false, true));
    EXPECT_EQ(r.context->sends.back(),
              "closepath 0.000000 setlinewidth strokepath {pathbbox} stopped "
              "{$error /newerror false put} {0 printobject 0 printobject 0 printobject "
              "0 printobject} ifelse flush newpath \n");
    EXPECT_EQ(box.x1, 1.0);
    EXPECT_EQ(box.y1, 2.0);
    EXPECT_EQ(box.x2, 3.0);
    EXPECT_EQ(box.y2, 4.0);

    // No segment: false without a send; a wrong answer: false.
    const size_t sends = r.context->sends.size();
    r.port->BeginBounds();
    EXPECT_FALSE(r.port->EndBounds(box, true, false));
    EXPECT_EQ(r.context->sends.size(), sends);
    EXPECT_FALSE(r.port->EndBounds(box, true, false)); // no longer in bounds mode
    r.port->BeginBounds();
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    r.context->answers = {RealAnswer(1.0f)};
    EXPECT_FALSE(r.port->EndBounds(box, true, false));
}

TEST_F(CGraPortLiveTest, BoxesAndHitsInTheInterpreter)
{
    Start(60, 60);
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(4.0);
    port->SetPen(pen);
    port->SetPenColor(Rgb(0, 0, 0));
    DRect box = {};
    port->BeginBounds();
    Square(port, 10, 10, 30, 30);
    ASSERT_TRUE(port->EndBounds(box, false, true));
    // Device-pixel steps: within one pixel.
    EXPECT_NEAR(box.x1, 10, 1.0);
    EXPECT_NEAR(box.y1, 10, 1.0);
    EXPECT_NEAR(box.x2, 30, 1.0);
    EXPECT_NEAR(box.y2, 30, 1.0);
    port->BeginBounds();
    Square(port, 10, 10, 30, 30);
    ASSERT_TRUE(port->EndBounds(box, true, true));
    EXPECT_NEAR(box.x1, 8, 1.0);
    EXPECT_NEAR(box.y2, 32, 1.0);

    // Hits at four pixels per unit.
    CGraTransform t = {0, 0, 4.0, 0};
    port->SetTransform(t);
    pen->SetWidth(0.5);
    struct Case {
        const char* what;
        DPoint at;
        bool fill, stroke;
        bool hit;
    } const cases[] = {
        {"inside", {5, 5}, true, false, true},
        {"outside", {12, 5}, true, true, false},
        {"on the edge, fill only", {10.2, 5}, true, false, false},
        {"near the edge", {10.2, 5}, false, true, true},
        {"beyond the widened pen", {10.8, 5}, false, true, false},
        {"inside, stroke only", {5, 5}, false, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(port->BeginHitTest());
        Square(port, 0, 0, 10, 10);
        EXPECT_EQ(port->EndHitTest(c.at, 4.0, c.fill, c.stroke, true), c.hit) << c.what;
    }
}

// The depth of the interpreter's execution stack, asked through the binding.
int ExecutionDepth(const GSContextRef& context)
{
    context->ClearOutput();
    if (!context->ExecuteText("countexecstack 20 string cvs print flush\n", 0))
        return -1;
    char out[32] = {};
    if (!context->ReadOutput(out, int(sizeof out)))
        return -1;
    return std::atoi(out);
}

TEST_F(CGraPortLiveTest, OutlinesWithoutBoxLeaveTheInterpreterAsItWas)
{
    Start(20, 20);
    // A point under a pen of no width strokes to nothing: no box, and the
    // interpreter keeps no trace of the question, however often it is asked.
    DRect box = {};
    auto measureAPoint = [&] {
        port->BeginBounds();
        port->DrawLine(Pt(5, 5), Pt(5, 5));
        return port->EndBounds(box, false, false);
    };
    EXPECT_FALSE(measureAPoint());
    const int depth = ExecutionDepth(context);
    ASSERT_GT(depth, 0);
    for (int i = 0; i < 50; i++)
        ASSERT_FALSE(measureAPoint()) << i;
    EXPECT_EQ(ExecutionDepth(context), depth);
    // A true outline is measured as before.
    port->BeginBounds();
    port->DrawLine(Pt(2, 3), Pt(12, 3));
    ASSERT_TRUE(port->EndBounds(box, false, false));
    EXPECT_NEAR(box.x1, 2, 1.0);
    EXPECT_NEAR(box.x2, 12, 1.0);
    EXPECT_EQ(ExecutionDepth(context), depth);
}

TEST_F(CGraPortLiveTest, UniformFillsPaintInsideOnly)
{
    Start(40, 40);
    CColorDefRef red = Rgb(1, 0, 0);
    port->SetFillColor(red);
    port->BeginPath();
    Square(port, 10, 10, 30, 30);
    ASSERT_TRUE(port->EndPath(true, false, true));
    EXPECT_EQ(Pixel(20, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_TRUE(White(5, 5));
    EXPECT_TRUE(White(35, 20));

    // A fully transparent fill paints nothing.
    Start(40, 40);
    port->SetFillColor(red);
    red->SetIndex(0);
    red->SetTransparency(1.0);
    port->BeginPath();
    Square(port, 10, 10, 30, 30);
    ASSERT_TRUE(port->EndPath(true, false, true));
    EXPECT_TRUE(White(20, 20));
}

namespace {

// A fill colour: background at index 0, pattern colour at index 1.
CColorDefRef FillColours(double r0, double g0, double b0, double r1, double g1, double b1,
                         bool clearBackground)
{
    CColorDefRef c = Make<CColorDefRef>();
    c->SetCount(2);
    c->SetIndex(0);
    c->SetRGB(r0, g0, b0);
    if (clearBackground)
        c->SetTransparency(1.0);
    c->SetIndex(1);
    c->SetRGB(r1, g1, b1);
    c->SetIndex(0);
    return c;
}

CMotifDefRef Hatching(double thickness, double spacing, double angle)
{
    CMotifDefRef m = Make<CMotifDefRef>();
    m->SetValue(CMotifDef::KIND_HATCHING);
    m->SetHatchThickness(0, thickness);
    m->SetHatchSpacing(0, spacing);
    m->SetHatchAngle(0, angle);
    return m;
}

} // namespace

TEST_F(CGraPortTest, HatchingDefinesATilingPattern)
{
    struct Case {
        const char* what;
        double angle;
        std::string text; // expected within the pattern
        double thickness = 1.0, spacing = 5.0;
    } const cases[] = {
        {"angle 0", 0.0,
         "/BBox [ -0.500000 -0.500000 1.500000 5.500000 ] /XStep 1.000000 /YStep 5.000000 "
         "/PaintProc { pop "
         "0.000000 0.000000 0.000000 setrgbcolor [] 0 setdash 1.000000 setlinewidth -1.000000 "
         "0.000000 moveto "
         "2.000000 0.000000 lineto stroke } >> [1 0 0 1 0 0] makepattern /Motif0 exch def Motif0 "
         "setpattern "
         "gsave eofill grestore "},
        {"a full turn is angle 0", 6.283185307, "/XStep 1.000000 /YStep 5.000000 "},
        // A half turn steps back: the box keeps its size.
        {"half turn", 3.14159265359,
         "/BBox [ -0.500000 -0.500000 1.500000 5.500000 ] /XStep -1.000000 "},
        {"three-quarter turn", 4.71238898038,
         "/BBox [ -0.500000 -0.500000 5.500000 1.500000 ] /XStep 5.000000 "
         "/YStep -1.000000 "},
        {"a turn back is angle 0", -6.283185307179586, "/XStep 1.000000 /YStep 5.000000 "},
        {"a hair short of a whole turn is angle 0", 6.28, "/XStep 1.000000 /YStep 5.000000 "},
        // Along a level or upright line wider than the card's widest, the
        // step is the line's width: a step of 1 would paint each point a
        // million times over.
        {"a level line a million wide", 0.0,
         "/BBox [ -500000.000000 -500000.000000 1500000.000000 2500000.000000 ] "
         "/XStep 1000000.000000 /YStep 2000000.000000 ",
         1e6, 2e6},
        {"an upright line a million wide", 1.5707963267948966,
         "/XStep 2000000.000000 /YStep 1000000.000000 ", 1e6, 2e6},
        {"a level line as wide as the card's widest", 0.0, "/XStep 1.000000 /YStep 200.000000 ",
         100.0, 200.0},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        r.port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
        r.port->SetMotif(Hatching(c.thickness, c.spacing, c.angle));
        r.port->BeginPath();
        Square(r.port, 0, 0, 10, 10);
        EXPECT_TRUE(r.port->EndPath(true, false, true)) << c.what;
        EXPECT_NE(r.context->All().find(c.text), std::string::npos)
            << c.what << ": " << r.context->All();
    }

    // No spacing: no pattern pass, only the background.
    Recorded r = Record();
    r.port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, false));
    r.port->SetMotif(Hatching(1.0, 0.0, 0.0));
    r.port->BeginPath();
    Square(r.port, 0, 0, 10, 10);
    EXPECT_TRUE(r.port->EndPath(true, false, true));
    EXPECT_EQ(r.context->All().find("makepattern"), std::string::npos);
    EXPECT_EQ(Count(r.context->All(), "eofill"), 1u);

    // Lines as wide as their spacing or wider leave no gap: the second pass
    // paints the area in the lines' colour, no pattern.
    const struct {
        double thickness, spacing, angle;
    } covering[] = {
        {5, 5, 0}, {7, 5, 0.3}, {1e6, 1e6, 0}, {1e6, 1e6, 6.283185307179586}, {1.0, 1e-300, 0}};
    for (const auto& c : covering) {
        Recorded covered = Record();
        covered.port->SetFillColor(FillColours(1, 1, 1, 0.25, 0.5, 0.75, true));
        covered.port->SetMotif(Hatching(c.thickness, c.spacing, c.angle));
        covered.port->BeginPath();
        Square(covered.port, 0, 0, 10, 10);
        EXPECT_TRUE(covered.port->EndPath(true, false, true));
        const std::string& all = covered.context->All();
        EXPECT_EQ(all.find("makepattern"), std::string::npos) << c.thickness << " " << all;
        EXPECT_NE(all.find("0.250000 0.500000 0.750000 setrgbcolor gsave eofill grestore"),
                  std::string::npos)
            << c.thickness << " " << all;
        EXPECT_EQ(Count(all, "eofill"), 1u);
    }
}

TEST_F(CGraPortLiveTest, HatchingLinesInTheInterpreter)
{
    Start(60, 60);
    port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
    port->SetMotif(Hatching(1.0, 5.0, 0.0));
    port->BeginPath();
    Square(port, 0, 0, 60, 60);
    ASSERT_TRUE(port->EndPath(true, false, true));
    // A dark row every 5 pixels up a column.
    int dark = 0;
    for (int y = 2; y + 5 <= 58; y++) {
        int in_window = 0;
        for (int k = 0; k < 5; k++)
            in_window += Dark(30, y + k);
        EXPECT_GE(in_window, 1) << y;
        EXPECT_LE(in_window, 2) << y;
        dark += Dark(30, y);
    }
    EXPECT_GE(dark, 10);

    // Half and three-quarter turns make a pattern too (no empty box).
    for (double angle : {3.14159265359, 4.71238898038}) {
        Start(60, 60);
        port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
        port->SetMotif(Hatching(1.0, 5.0, angle));
        port->BeginPath();
        Square(port, 0, 0, 60, 60);
        ASSERT_TRUE(port->EndPath(true, false, true)) << angle;
        int lines = 0;
        for (int k = 0; k < 60; k++)
            lines += Dark(angle < 4 ? 30 : k, angle < 4 ? k : 30);
        EXPECT_GE(lines, 8) << angle;
    }

    // 150 degrees falls to the right: dark pixels repeat along (-cos 30, sin 30),
    // while along (cos 30, sin 30) the same distance lands between lines.
    Start(60, 60);
    port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
    port->SetMotif(Hatching(1.0, 6.928, 150.0 / 57.29577951471995));
    port->BeginPath();
    Square(port, 0, 0, 60, 60);
    ASSERT_TRUE(port->EndPath(true, false, true));
    int along = 0, across = 0;
    for (int y = 5; y < 35; y++)
        for (int x = 20; x < 40; x++)
            if (Dark(x, y)) {
                along += Dark(x - 17, y + 10);
                across += Dark(x + 17, y + 10);
            }
    EXPECT_GT(along, 2 * across) << along << " " << across;
}

// A curve mesh's patch far past the box (a file's point a million boxes
// away, brought within a hundred) is written as the parts of it that reach
// the box, each within eight half-boxes of its middle: the interpreter
// divided the whole patch down to its pixels, seconds for each. A patch
// near the box is written whole, as before.
TEST_F(CGraPortTest, AFarCurveMeshPatchIsWrittenAsItsPartsNearTheBox)
{
    // The text of the 10 x 10 square filled with the default curve mesh,
    // its second point (a corner of the first patch) at `x` half-boxes.
    const auto text = [this](double x) {
        Recorded r = Record();
        r.port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(CMotifDef::KIND_GRADIENT);
        m->SetGradientType(CMotifDef::GRADIENT_CURVES);
        if (x != 0.0) {
            EXPECT_TRUE(m->SetGradientPoint(0, x));
        }
        r.port->SetMotif(m);
        r.port->BeginPath();
        Square(r.port, 0, 0, 10, 10);
        r.context->answer = BoxAnswer(0, 0, 10, 10);
        EXPECT_TRUE(r.port->EndPath(true, false, true));
        const std::string all = r.context->All();
        const size_t from = all.find("/DataSource [");
        return from == std::string::npos ? std::string()
                                         : all.substr(from, all.find("] >>", from) - from);
    };
    // The numbers of the data: the patches' flags, points and colours.
    const auto numbers = [](const std::string& data) {
        std::vector<double> out;
        std::istringstream in(data.substr(data.find('[') + 1));
        for (double v; in >> v;)
            out.push_back(v);
        return out;
    };
    const std::vector<double> near = numbers(text(0.0));
    ASSERT_FALSE(near.empty());
    // 1 flag, 16 points, 4 colours: 45 numbers a patch.
    ASSERT_EQ(near.size() % 45, 0u);
    EXPECT_EQ(numbers(text(-7.0)).size(), near.size()) << "a patch within reach is halved";
    for (const double far : {1e6, -1e6, 100.0}) {
        SCOPED_TRACE(far);
        const std::vector<double> data = numbers(text(far));
        ASSERT_EQ(data.size() % 45, 0u);
        EXPECT_GT(data.size(), near.size());
        EXPECT_LT(data.size(), 45u * 4000);
        for (size_t at = 0; at < data.size(); at += 45)
            for (int k = 0; k < 16; ++k) {
                // The square's middle is (5, 5), a half-box 5.
                EXPECT_LE(std::fabs(data[at + 1 + 2 * k] - 5.0), 8 * 5.0 + 1e-6);
                EXPECT_LE(std::fabs(data[at + 2 + 2 * k] - 5.0), 8 * 5.0 + 1e-6);
            }
    }
}

TEST_F(CGraPortTest, AxialGradientText)
{
    Recorded r = Record();
    r.port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
    CMotifDefRef m = Make<CMotifDefRef>();
    m->SetValue(CMotifDef::KIND_GRADIENT);
    r.port->SetMotif(m);
    r.port->BeginPath();
    Square(r.port, 0, 0, 10, 10);
    r.context->answer = BoxAnswer(0, 0, 10, 10);
    EXPECT_TRUE(r.port->EndPath(true, false, true));
    std::string const all = r.context->All();
    EXPECT_NE(all.find("gsave {pathbbox} stopped {$error /newerror false put grestore false 0 "
                       "printobject} {0 printobject 0 printobject 0 printobject 0 printobject} "
                       "ifelse flush \n"),
              std::string::npos);
    EXPECT_NE(all.find("clip newpath << /ShadingType 2 /ColorSpace /DeviceRGB /Coords ["),
              std::string::npos);
    EXPECT_EQ(Count(all, "/FunctionType 2"), 1u);
    EXPECT_NE(
        all.find(
            "/C0 [ 1.000000 0.000000 0.000000 ] /C1 [ 0.000000 0.000000 1.000000 ] /N 1.000000 >> "
            "] /Bounds [ ] /Encode [ 0 1 ] >> /Extend [true true] >> shfill initclip grestore "),
        std::string::npos)
        << all;
    EXPECT_EQ(all.find("eofill"), std::string::npos); // the shading is the fill

    // Exponents from the further numbers; three colours have one bound.
    struct Case {
        double v;
        const char* n;
    } const cases[] = {{-1.0, "/N 0.500000 "}, {1.0, "/N 10.000000 "}, {0.5, "/N 5.500000 "}};
    for (const Case& c : cases) {
        Recorded e = Record();
        e.port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
        m->SetGradientPoint(13, c.v);
        e.port->SetMotif(m);
        e.port->BeginPath();
        Square(e.port, 0, 0, 10, 10);
        e.context->answer = BoxAnswer(0, 0, 10, 10);
        EXPECT_TRUE(e.port->EndPath(true, false, true));
        EXPECT_NE(e.context->All().find(c.n), std::string::npos) << c.v;
    }
    m->SetColorCount(3);
    m->ResetGradientPoints();
    Recorded three = Record();
    three.port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
    three.port->SetMotif(m);
    three.port->BeginPath();
    Square(three.port, 0, 0, 10, 10);
    three.context->answer = BoxAnswer(0, 0, 10, 10);
    EXPECT_TRUE(three.port->EndPath(true, false, true));
    EXPECT_NE(three.context->All().find("] /Bounds [ 0.500000 ] /Encode [ 0 1 0 1 ] >>"),
              std::string::npos);

    // No box: the passes instead.
    Recorded none = Record();
    none.port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
    none.port->SetMotif(m);
    none.port->BeginPath();
    Square(none.port, 0, 0, 10, 10);
    EXPECT_TRUE(none.port->EndPath(true, false, true));
    EXPECT_NE(none.context->All().find(
                  "grestore /DeviceGray setcolorspace 1.000000 0.000000 0.000000 setrgbcolor "
                  "gsave eofill grestore newpath"),
              std::string::npos)
        << none.context->All();
}

TEST_F(CGraPortLiveTest, GradientsInTheInterpreter)
{
    Start(42, 42);
    port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
    CMotifDefRef m = Make<CMotifDefRef>();
    m->SetValue(CMotifDef::KIND_GRADIENT);
    port->SetMotif(m);
    port->BeginPath();
    Square(port, 0, 0, 41, 41);
    ASSERT_TRUE(port->EndPath(true, false, true));
    std::vector<int> centre = Pixel(20, 20); // about (20.5, 20.5), the square's centre
    EXPECT_NEAR(centre[0], 128, 3);
    EXPECT_NEAR(centre[1], 0, 3);
    EXPECT_NEAR(centre[2], 128, 3);
    // Red at the start of the axis, blue at its end.
    EXPECT_GT(Pixel(0, 0)[0], 230);
    EXPECT_GT(Pixel(40, 40)[2], 230);

    // Every kind of shading is accepted and paints the shape.
    for (int kind : {CMotifDef::GRADIENT_RADIAL, CMotifDef::GRADIENT_RECT,
                     CMotifDef::GRADIENT_TRIANGLES, CMotifDef::GRADIENT_CURVES}) {
        Start(40, 40);
        port->SetMotif(m);
        CColorDefRef colours = FillColours(1, 0, 0, 0, 0, 1, false);
        colours->SetCount(10);
        port->SetFillColor(colours);
        m->SetGradientType(kind);
        port->BeginPath();
        Square(port, 5, 5, 35, 35);
        EXPECT_TRUE(port->EndPath(true, false, true)) << kind;
        EXPECT_FALSE(White(20, 20)) << kind;
        EXPECT_FALSE(White(7, 7)) << kind;
        EXPECT_TRUE(White(2, 2)) << kind;
    }
}

namespace {

CPulsarDefRef VaryingPulsar()
{
    CPulsarDefRef p = Make<CPulsarDefRef>();
    p->SetValue(CPulsarDef::VARIABLE);
    return p;
}

CMotifDefRef Special(double step)
{
    CMotifDefRef m = Make<CMotifDefRef>();
    m->SetValue(CMotifDef::KIND_SPECIAL);
    m->SetStepX(step);
    m->SetStepY(step);
    m->SetOccupiedWidth(0.5);
    m->SetOccupiedHeight(0.5);
    return m;
}

} // namespace

// A special fill asks for its path's box inside a "gsave": where the
// interpreter has none (a matrix it cannot invert), the fill paints
// nothing and leaves no state saved, however often it is asked: the state
// saved before it comes back at the next "grestore".
TEST_F(CGraPortLiveTest, AFillWhosePathHasNoBoxLeavesNoStateSaved)
{
    const struct {
        const char* what;
        int kind;
    } fills[] = {{"gradient", CMotifDef::KIND_GRADIENT}, {"cells", CMotifDef::KIND_SPECIAL}};
    const auto smoothness = [&] {
        context->ClearOutput();
        if (!context->ExecuteText("currentsmoothness 20 string cvs print flush\n", 0))
            return std::string();
        char out[32] = {};
        context->ReadOutput(out, int(sizeof out));
        return std::string(out);
    };
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.what);
        Start(20, 20);
        ASSERT_TRUE(context->ExecuteText("0.25 setsmoothness gsave 0.5 setsmoothness\n", 0));
        CMotifDefRef m = Special(5.0);
        m->SetValue(fill.kind);
        port->SetMotif(m);
        port->SetFillBrush(ShapeBrush(UnitSquare(), 2));
        port->SetFillColor(FillColours(1, 0, 0, 0, 0, 0, false));
        port->SetFillPulsar(VaryingPulsar());
        CGraTransform t;
        port->InitTransform(t);
        t.scale = 0.0;
        port->SetTransform(t);
        for (int i = 0; i < 3; i++) {
            port->BeginPath();
            Square(port, 2, 2, 15, 15);
            port->EndPath(true, false, true);
        }
        EXPECT_EQ(smoothness(), "0.5");
        ASSERT_TRUE(context->ExecuteText("grestore\n", 0));
        EXPECT_EQ(smoothness(), "0.25");
    }
}

TEST_F(CGraPortTest, SpecialFillsTooDenseGetTheDiagonalMark)
{
    struct Case {
        const char* what;
        double step;
        double offset; // shear of the cells
        float size;    // of the box
    } const cases[] = {
        {"10,000 cells", 1.0, 0.0, 100},
        {"a shear that widens the walk past 10,000 cells", 1.0, 500.0, 10},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        r.port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
        CMotifDefRef m = Special(c.step);
        m->SetOffsetX(c.offset);
        r.port->SetMotif(m);
        r.port->SetFillBrush(ShapeBrush(UnitSquare(), 2));
        r.port->SetFillPulsar(VaryingPulsar());
        r.port->BeginPath();
        Square(r.port, 0, 0, c.size, c.size);
        r.context->answer = BoxAnswer(0, 0, c.size, c.size);
        EXPECT_TRUE(r.port->EndPath(true, false, true)) << c.what;
        std::string const n = std::to_string(int(c.size)) + ".000000";
        std::string const mark = "5.000000 setlinewidth 0.000000 0.000000 moveto " + n + " " + n +
                                 " lineto stroke 0.000000 " + n + " moveto " + n +
                                 " 0.000000 lineto stroke initclip grestore ";
        EXPECT_NE(r.context->All().find(mark), std::string::npos)
            << c.what << ": " << r.context->All();
        EXPECT_EQ(r.context->All().find("eofill"), std::string::npos) << c.what;
    }
}

TEST_F(CGraPortLiveTest, SpecialFillsInTheInterpreter)
{
    Start(40, 40);
    CMotifDefRef m = Special(10.0);
    port->SetMotif(m);
    port->SetFillBrush(ShapeBrush(UnitSquare(), 2));
    // Cell by cell: black squares of half a cell on a red background.
    port->SetFillColor(FillColours(1, 0, 0, 0, 0, 0, false));
    port->SetFillPulsar(VaryingPulsar());
    port->BeginPath();
    Square(port, 0, 0, 40, 40);
    ASSERT_TRUE(port->EndPath(true, false, true));
    int black = 0, red = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            std::vector<int> p = Pixel(x, y);
            black += p == std::vector<int>{0, 0, 0};
            red += p == std::vector<int>{255, 0, 0};
        }
    // Squares of 5 in cells of 10: a quarter of the area, and a pixel more
    // each way where the edges fall inside pixels.
    EXPECT_GE(black, 16 * 25);
    EXPECT_LE(black, 16 * 36);
    EXPECT_EQ(black + red, 1600);

    // A constant pulsar: the same cells as a tiling pattern.
    Start(40, 40);
    port->SetMotif(m);
    port->SetFillBrush(ShapeBrush(UnitSquare(), 2));
    port->SetFillColor(FillColours(1, 0, 0, 0, 0, 0, false));
    port->SetFillPulsar(CPulsarDefRef());
    port->BeginPath();
    Square(port, 0, 0, 40, 40);
    ASSERT_TRUE(port->EndPath(true, false, true));
    int pattern_black = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            pattern_black += Pixel(x, y) == std::vector<int>{0, 0, 0};
    EXPECT_GE(pattern_black, 16 * 25);
    EXPECT_LE(pattern_black, 16 * 36);
}

// ---- Text

namespace {

CFontDefRef Font(const char* name, double size, double stretch = 0, double slant = 0)
{
    CFontDefRef f = Make<CFontDefRef>();
    f->SetName(ZuStringRef(name));
    f->SetScale(size);
    f->SetStretch(stretch);
    f->SetItalic(slant);
    return f;
}

} // namespace

// A value a file holds that the interpreter refuses, or would draw at a
// cost without bound, draws what the nearest value it takes draws: each
// case's far drawing and its near one leave the same pixels, and ink.
TEST_F(CGraPortLiveTest, ValuesTheInterpreterRefusesDrawTheNearestItTakes)
{
    const double kDegrees = 57.29577951471995;
    // A black pen 2 wide with dashes of the pairs given and the offset.
    const auto dashed = [](std::vector<std::pair<double, double>> pairs, double offset) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(2.0);
        for (size_t i = 0; i < pairs.size(); i++) {
            pen->SetDash(int(i), pairs[i].first);
            pen->SetGap(int(i), pairs[i].second);
        }
        pen->SetDashOffset(offset);
        return pen;
    };
    // An open arc about (30, 30) of radius 20 from a1 to a2 (degrees).
    const auto arc = [](double a1, double a2) {
        return [a1, a2](const CGraPortRef& port) {
            port->BeginPath();
            port->DrawEllipseArc(DPoint{30, 30}, DPoint{20, 20}, a1, a2, 0.0, 223);
            EXPECT_TRUE(port->EndPath(false, true, false));
        };
    };
    const auto line = [](const DPoint& from) {
        return [from](const CGraPortRef& port) {
            port->BeginPath();
            port->DrawLine(from, DPoint{60, 30});
            EXPECT_TRUE(port->EndPath(false, true, false));
        };
    };
    const auto filled = [](const CGraPortRef& port) {
        port->BeginPath();
        Square(port, 5, 5, 55, 55);
        EXPECT_TRUE(port->EndPath(true, false, true));
    };
    const auto gradient = [](int type, int point, double value) {
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(CMotifDef::KIND_GRADIENT);
        m->SetGradientType(type);
        // A radial gradient's outer circle reaches the corners.
        if (type == CMotifDef::GRADIENT_RADIAL) {
            EXPECT_TRUE(m->SetGradientPoint(5, 1.0));
        }
        EXPECT_TRUE(m->SetGradientPoint(point, value)) << point;
        return m;
    };
    // One drawing: a pen and its path, or a fill of the square.
    struct Side {
        CPenDefRef pen;
        CMotifDefRef motif;
        std::function<void(const CGraPortRef&)> draw;
    };
    const auto stroked = [](const CPenDefRef& pen, std::function<void(const CGraPortRef&)> draw) {
        return Side{pen, CMotifDefRef(), std::move(draw)};
    };
    const auto fill = [&filled](const CMotifDefRef& motif) {
        return Side{CPenDefRef(), motif, filled};
    };
    const CPenDefRef plain = dashed({}, 0);
    // A pen 8 wide with the cap and join given, on a path with a sharp
    // corner whose ends stop short of the square's sides.
    const auto capped = [](int cap, int join) {
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(8.0);
        pen->SetCap(cap);
        pen->SetJoin(join);
        return pen;
    };
    const auto corner = [](const CGraPortRef& port) {
        port->BeginPath();
        port->DrawLine(DPoint{12, 12}, DPoint{30, 48});
        port->DrawLine(DPoint{30, 48}, DPoint{48, 12});
        EXPECT_TRUE(port->EndPath(false, true, false));
    };
    struct Case {
        const char* what;
        Side far, near;
    } const cases[] = {
        {"an arc of ten thousand radians: one turn",
         stroked(plain, arc(0.5 * kDegrees, 1e4 * kDegrees)),
         stroked(plain, arc(0.5 * kDegrees, 0.5 * kDegrees + 360))},
        {"an arc starting a million turns on", stroked(plain, arc(360e6 + 30, 360e6 + 120)),
         stroked(plain, arc(30, 120))},
        {"a dash of negative length: none", stroked(dashed({{-3, 2}, {4, 2}}, 0), line({0, 30})),
         stroked(dashed({{0, 2}, {4, 2}}, 0), line({0, 30}))},
        {"a pair with a negative gap after the last that counts: left out",
         stroked(dashed({{4, 2}, {3, -2}}, 0), line({0, 30})),
         stroked(dashed({{4, 2}}, 0), line({0, 30}))},
        {"an offset eight billion past its pattern",
         stroked(dashed({{4, 4}}, 8e9 + 3), line({0, 30})),
         stroked(dashed({{4, 4}}, 3), line({0, 30}))},
        {"an offset before its pattern", stroked(dashed({{4, 4}}, -8e9 - 5), line({0, 30})),
         stroked(dashed({{4, 4}}, 3), line({0, 30}))},
        {"a million and a half dashes along the path: a million, longer",
         stroked(dashed({{1, 1}}, 0), line({-2999940, 30})),
         stroked(dashed({{1.5, 1.5}}, 0), line({-2999940, 30}))},
        {"dashes of a millionth below a pixel: an eighth of a pixel",
         stroked(dashed({{1e-6, 1e-6}}, 0), line({-99940, 30})),
         stroked(dashed({{0.0625, 0.0625}}, 0), line({-99940, 30}))},
        {"a hatching far closer than a thousandth", fill(Hatching(1.0, 1e-300, 0.0)),
         fill(Hatching(0.002, 0.001, 0.0))},
        {"a hatching's line far wider than its spacing", fill(Hatching(1e9, 5.0, 0.3)),
         fill(Hatching(10.0, 5.0, 0.3))},
        {"a gradient's exponent far past the card",
         fill(gradient(CMotifDef::GRADIENT_AXIAL, 13, 1e9)),
         fill(gradient(CMotifDef::GRADIENT_AXIAL, 13, 1))},
        {"a radial gradient's negative radius", fill(gradient(CMotifDef::GRADIENT_RADIAL, 2, -0.5)),
         fill(gradient(CMotifDef::GRADIENT_RADIAL, 2, 0.0))},
        {"a cap of 99 and a join of -7: square and miter", stroked(capped(99, -7), corner),
         stroked(capped(2, 0), corner)},
        {"a cap of -1 and a join of 1000: butt and bevel", stroked(capped(-1, 1000), corner),
         stroked(capped(0, 2), corner)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> drawn[2];
        for (int which = 0; which < 2; which++) {
            const Side& side = which == 0 ? c.far : c.near;
            Start(60, 60);
            port->SetPenColor(Rgb(0, 0, 0));
            port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
            if (side.pen.IsValid())
                port->SetPen(side.pen);
            if (side.motif.IsValid())
                port->SetMotif(side.motif);
            side.draw(port);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const std::vector<int> p = Pixel(x, y);
                    drawn[which].insert(drawn[which].end(), p.begin(), p.end());
                }
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
        EXPECT_TRUE(drawn[1] != std::vector<int>(drawn[1].size(), 255)) << "no ink";
    }
}

// A special fill's cell room and shears far past the card's draw as at
// their bounds (100 either way): the text is that of the bounds, tiled or
// cell by cell.
TEST_F(CGraPortTest, SpecialPatternsFarBeyondTheCardAreDrawnAsAtTheirBounds)
{
    // The text of a special fill of a 2 x 2 square, its cells of room
    // `room` (either way), shifted by `offset` and in perspective by
    // `perspective` (the second axis of each the other way).
    const auto text = [this](double room, double offset, double perspective, bool cells) {
        Recorded r = Record();
        r.port->SetFillColor(FillColours(1, 1, 1, 0, 0, 0, true));
        CMotifDefRef m = Special(1.0);
        m->SetOccupiedWidth(room);
        m->SetOccupiedHeight(-room);
        m->SetOffsetX(offset);
        m->SetOffsetY(-offset);
        m->SetPerspectiveX(-perspective);
        m->SetPerspectiveY(perspective);
        r.port->SetMotif(m);
        r.port->SetFillBrush(ShapeBrush(UnitSquare(), 2));
        if (cells)
            r.port->SetFillPulsar(VaryingPulsar());
        r.port->BeginPath();
        Square(r.port, 0, 0, 2, 2);
        r.context->answer = BoxAnswer(0, 0, 2, 2);
        EXPECT_TRUE(r.port->EndPath(true, false, true));
        return r.context->All();
    };
    // Tiled, the interpreter paints a cell whole: the card's reach.
    const std::string tile = text(2, 0.5, 2, false);
    EXPECT_EQ(text(1e12, 1e12, 1e12, false), tile);
    EXPECT_NE(text(1.9, 0.5, 2, false), tile) << "the room's bound is no nearer";
    EXPECT_NE(text(2, 0.4, 2, false), tile) << "the shift's bound is no nearer";
    EXPECT_NE(text(2, 0.5, 1.9, false), tile) << "the perspective's bound is no nearer";
    // One by one, within 100 (the cells walked are bounded besides); cells
    // sheared this far are too many to draw one by one: the mark.
    const std::string cells = text(100, 0, 0, true);
    EXPECT_EQ(text(1e12, 0, 0, true), cells);
    EXPECT_NE(text(99, 0, 0, true), cells) << "the room's bound is no nearer";
    EXPECT_EQ(text(0.5, 1e12, 1e12, true), text(0.5, 100, 100, true));
}

TEST_F(CGraPortTest, TextSelectsReencodedFonts)
{
    Recorded r = Record();
    r.port->SetFont(Font("Helvetica", 12, 0.2, 0.1));
    EXPECT_TRUE(r.port->DrawText(Pt(1, 2), 0.0, "a(b", 3));
    EXPECT_TRUE(r.port->DrawText(Pt(1, 20), 0.0, "cd", 2));
    std::string const all = r.context->All();
    EXPECT_NE(
        all.find(
            "/Helvetica findfont dup length dict begin {1 index /FID ne {def } {pop pop } ifelse } "
            "forall Encoding StandardEncoding eq {/Encoding ISOLatin1Encoding dup length array "
            "copy dup 45 /hyphen put def } if currentdict end /Helvetica-ISOLatin1 exch "
            "definefont pop /Helvetica-ISOLatin1 [14.400000 0.000000 1.200000 12.000000 0.000000 "
            "0.000000 ] selectfont "),
        std::string::npos)
        << all;
    EXPECT_EQ(Count(all, "definefont"), 1u);
    EXPECT_EQ(Count(all, "selectfont"), 1u);
    EXPECT_NE(
        all.find("1.000000 2.000000 moveto 0.000000 0 8#040 0.000000 0 (a\\(b) awidthshow \n"),
        std::string::npos);

    // Plain size, spacing and a turned text.
    CFontDefRef plain = Font("Times-Roman", 10);
    plain->SetWidth(0.2);
    plain->SetWordSpacing(0.5);
    r.port->SetFont(plain);
    EXPECT_TRUE(r.port->DrawText(Pt(3, 4), 30.0, "x", 1));
    EXPECT_NE(r.context->sends.back().find(
                  "/Times-Roman-ISOLatin1 10.000000 selectfont gsave 3.000000 4.000000 translate "
                  "30.000000 rotate "
                  "0 0 moveto 5.000000 0 8#040 1.000000 0 (x) awidthshow grestore \n"),
              std::string::npos)
        << r.context->sends.back();

    // Size 0 draws nothing; nothing to draw is true.
    r.port->SetFont(Font("Courier", 0));
    EXPECT_FALSE(r.port->DrawText(Pt(0, 0), 0.0, "x", 1));
    EXPECT_TRUE(r.port->DrawText(Pt(0, 0), 0.0, "", 0));
}

TEST_F(CGraPortTest, FontNamesFromFilesAreWrittenAsData)
{
    struct Case {
        const char* name;
        const char* text;
    } const cases[] = {
        {"My Font", "(My Font) cvn findfont"},
        {"x} quit {", "(x} quit {-ISOLatin1) cvn 12.000000 selectfont"},
        {"a(b)", "(a\\(b\\)-ISOLatin1) cvn exch definefont"},
        {"Caf\xe9", "(Caf\xe9) cvn findfont"},
        {"Helvetica-Bold", "/Helvetica-Bold-ISOLatin1 12.000000 selectfont"},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        r.port->SetFont(Font(c.name, 12));
        r.port->DrawText(Pt(0, 0), 0.0, "x", 1);
        EXPECT_NE(r.context->All().find(c.text), std::string::npos)
            << c.name << ": " << r.context->All();
    }
}

TEST_F(CGraPortTest, FiftyFontNamesAreRemembered)
{
    Recorded r = Record();
    char name[16];
    for (int i = 0; i < 51; i++) {
        std::snprintf(name, sizeof name, "F%d", i);
        r.port->SetFont(Font(name, 12));
        r.port->DrawText(Pt(0, 0), 0.0, "x", 1);
    }
    // F0 was dropped for F50: it is re-encoded again; F1 is still known.
    r.port->SetFont(Font("F1", 12));
    r.port->DrawText(Pt(0, 0), 0.0, "x", 1);
    EXPECT_EQ(Count(r.context->sends.back(), "definefont"), 0u);
    r.port->SetFont(Font("F0", 12));
    r.port->DrawText(Pt(0, 0), 0.0, "x", 1);
    EXPECT_EQ(Count(r.context->sends.back(), "/F0 findfont"), 1u);
}

TEST_F(CGraPortTest, LongTextsGoInPieces)
{
    Recorded r = Record();
    r.port->SetFont(Font("Helvetica", 12));
    std::string text(250, 'a');
    EXPECT_TRUE(r.port->DrawText(Pt(1, 2), 0.0, text.c_str(), int(text.size())));
    std::string const all = r.context->All();
    EXPECT_EQ(Count(all, "moveto"), 1u);
    EXPECT_EQ(Count(all, "awidthshow"), 3u);
    EXPECT_NE(all.find("(" + std::string(100, 'a') + ") awidthshow \n"), std::string::npos);
    EXPECT_NE(all.find("(" + std::string(50, 'a') + ") awidthshow \n"), std::string::npos);
}

TEST_F(CGraPortTest, CharacterMeasuresAreCached)
{
    Recorded r = Record();
    CFontDefRef f = Font("Helvetica", 10);
    f->SetWordSpacing(0.5);
    f->SetWidth(0.2);
    r.port->SetFont(f);
    r.context->answers = {BoxAnswer(0.5f, 0, 6.5f, 7), RealAnswer(0) + RealAnswer(6.5f)};
    DRect box = {};
    DPoint advance = {};
    ASSERT_TRUE(r.port->TextMetrics('A', box, advance));
    const size_t sends = r.context->sends.size();
    EXPECT_EQ(sends, 2u);
    EXPECT_NE(r.context->sends[0].find("0 0 moveto (A) false charpath pathbbox"),
              std::string::npos);
    EXPECT_EQ(r.context->sends[1], "(A) stringwidth 0 printobject 0 printobject flush \n");
    EXPECT_EQ(box.x1, 0.5);
    EXPECT_EQ(box.y2, 7.0);
    EXPECT_EQ(advance.x, 6.5 + 1.0); // letter spacing: 0.2 x 10 x 0.5
    ASSERT_TRUE(r.port->TextMetrics('A', box, advance));
    EXPECT_EQ(r.context->sends.size(), sends); // asked once
    EXPECT_EQ(advance.x, 7.5);

    // The space gets the word spacing too.
    r.context->answers = {BoxAnswer(0, 0, 0, 0), RealAnswer(0) + RealAnswer(2.5f)};
    ASSERT_TRUE(r.port->TextMetrics(' ', box, advance));
    EXPECT_EQ(advance.x, 2.5 + 5.0 + 1.0);
    ASSERT_TRUE(r.port->TextMetrics(' ', box, advance));
    EXPECT_EQ(r.context->sends.size(), sends + 2);

    // A failed measure caches nothing.
    r.context->answers = {RealAnswer(1)};
    EXPECT_FALSE(r.port->TextMetrics('B', box, advance));
    r.context->answers = {BoxAnswer(0, 0, 6, 7), RealAnswer(0) + RealAnswer(6.0f)};
    EXPECT_TRUE(r.port->TextMetrics('B', box, advance));
}

// The interpreter fits the glyphs to the device's pixels: a character is
// measured under the port's own matrix, written first, and its measure
// answers under that matrix only, whatever the interpreter's state held
// (a state reset by "initgraphics" included).
TEST_F(CGraPortTest, CharacterMeasuresFollowThePortsMatrix)
{
    Recorded r = Record();
    r.port->SetFont(Font("Helvetica", 10));
    const auto transform = [&](double scale) {
        CGraTransform t;
        r.port->InitTransform(t);
        t.scale = scale;
        t.dx = 3.0;
        r.port->SetTransform(t);
    };
    const struct {
        const char* what;
        double scale;
        bool initgraphics;
        bool asked;
        float width;
    } steps[] = {{"first at 1", 1.0, false, true, 6.5f},
                 {"again at 1", 1.0, false, false, 6.5f},
                 {"at 2.5", 2.5, false, true, 6.25f},
                 {"at 2.5 after initgraphics", 2.5, true, false, 6.25f},
                 {"back at 1", 1.0, true, false, 6.5f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        transform(step.scale);
        if (step.initgraphics)
            r.port->InitGraphics();
        r.context->answers = {BoxAnswer(0, 0, 6, 7), RealAnswer(0) + RealAnswer(step.width)};
        const size_t sends = r.context->sends.size();
        DRect box = {};
        DPoint advance = {};
        ASSERT_TRUE(r.port->TextMetrics('A', box, advance));
        EXPECT_EQ(advance.x, double(step.width));
        EXPECT_EQ(r.context->sends.size(), sends + (step.asked ? 2u : 0u));
        if (step.asked) {
            const std::string& first = r.context->sends[sends];
            char scale[40];
            std::snprintf(scale, sizeof scale, "%g", step.scale);
            EXPECT_LT(first.find("initmatrix"), first.find("charpath")) << first;
            EXPECT_NE(first.find(scale), std::string::npos) << first;
        }
    }
}

// A scroll moves the glyphs only: the characters are measured once for a
// scale and angle, and not again at any scroll position; a new zoom
// measures them again.
TEST_F(CGraPortTest, AScrollMeasuresNoCharacterAgain)
{
    Recorded r = Record();
    r.port->SetFont(Font("Helvetica", 10));
    const struct {
        double dx, dy, scale;
        bool asked;
    } steps[] = {{0, 0, 1, true},         {3.5, -2.25, 1, false}, {-700.125, 41, 1, false},
                 {0.37, 0.61, 2.5, true}, {12, 12, 2.5, false},   {-3, 5, 1, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.dx) + ", " + std::to_string(step.dy) + " at " +
                     std::to_string(step.scale));
        CGraTransform t;
        r.port->InitTransform(t);
        t.dx = step.dx;
        t.dy = step.dy;
        t.scale = step.scale;
        r.port->SetTransform(t);
        r.context->answers = {BoxAnswer(0, 0, 6, 7), RealAnswer(0) + RealAnswer(6.5f)};
        const size_t sends = r.context->sends.size();
        DRect box = {};
        DPoint advance = {};
        ASSERT_TRUE(r.port->TextMetrics('A', box, advance));
        EXPECT_EQ(r.context->sends.size(), sends + (step.asked ? 2u : 0u));
        EXPECT_EQ(box.y2, 7.0);
        if (step.asked) {
            EXPECT_NE(r.context->sends[sends].find("0.000000 0.000000 translate"),
                      std::string::npos)
                << r.context->sends[sends];
        }
    }
}

// In the interpreter a character measures the same at every scroll
// position, at a zoom that puts the glyphs between pixels.
TEST_F(CGraPortLiveTest, CharactersMeasureTheSameAtEveryScrollPosition)
{
    Start(40, 40);
    port->SetFont(Font("Helvetica", 13));
    const char chars[] = "AgQ\351!";
    const DPoint scrolls[] = {{0, 0}, {0.37, 0.61}, {-13.29, 7.55}, {100.5, -40.125}};
    for (double scale : {1.0, 1.37, 18.2}) {
        std::vector<double> first;
        for (const DPoint& scroll : scrolls) {
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(scroll.x));
            CGraTransform t;
            port->InitTransform(t);
            t.dx = scroll.x;
            t.dy = scroll.y;
            t.scale = scale;
            port->SetTransform(t);
            // Each scroll drawn at, as the page view does between measures.
            port->DrawLine(Pt(1, 1), Pt(2, 2));
            std::vector<double> measures;
            for (const char* c = chars; *c; c++) {
                DRect box = {};
                DPoint advance = {};
                ASSERT_TRUE(port->TextMetrics(static_cast<unsigned char>(*c), box, advance));
                measures.insert(measures.end(), {box.x1, box.y1, box.x2, box.y2, advance.x});
            }
            if (first.empty())
                first = measures;
            EXPECT_EQ(measures, first);
        }
    }
}

// A font stretched by -100 % has no width, nor has one whose width is
// written as zero. Its text draws nothing and measures nothing, and it
// leaves the face drawing at every other size: the interpreter is never
// asked to render through a matrix that has no inverse, which spoils the
// face for the rest of the session. A size written as zero is no font.
TEST_F(CGraPortLiveTest, AFontWithNoWidthDrawsNothingAndLeavesTheFaceWhole)
{
    Start(120, 40);
    port->SetPenColor(Rgb(0, 0, 0));
    const struct {
        double size, stretch, slant;
        bool drawn;
    } cases[] = {
        {20, -1, 0, true},  {20, -1, 0.4, true},   {20, -1 + 1e-9, 0.4, true},
        {-20, -1, 0, true}, {1e-9, 0, 0.4, false}, {20, std::nan(""), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + ", " + std::to_string(c.stretch) + ", " +
                     std::to_string(c.slant));
        port->SetFont(Font("Helvetica", c.size, c.stretch, c.slant));
        EXPECT_EQ(port->DrawText(Pt(5, 10), 0.0, "Abcdef", 6), c.drawn);
        EXPECT_EQ(port->DrawText(Pt(5, 10), 30.0, "Abcdef", 6), c.drawn);
        // Nothing to measure either, and the port says so: its text boxes
        // judge "no ink" from it, not from a measure.
        EXPECT_EQ(port->FontHasNoWidth(), c.size != 1e-9);
        DRect box = {};
        DPoint advance = {};
        EXPECT_FALSE(port->TextMetrics('A', box, advance));
        EXPECT_FALSE(port->OutlineMetrics('A', box, advance));
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 120; x++)
                ASSERT_TRUE(White(x, y)) << x << ", " << y;
    }
    // A font a hair's breadth wider than none has width and ink: its
    // outline is the plain font's through its stretch and slant, as tall
    // as the plain glyph and as wide as the stretch leaves it, and what it
    // draws lies within it (a pixel for the fitting).
    const struct {
        double size, stretch, slant;
    } thin[] = {
        {40, -0.999, 0}, {20, -0.999, 0}, {20, -0.9999, 0.4}, {40, -0.999, -1}, {200, -0.9999, 0}};
    for (const auto& c : thin) {
        SCOPED_TRACE(std::to_string(c.size) + ", " + std::to_string(c.stretch) + ", " +
                     std::to_string(c.slant));
        for (int ch : {'E', 'p', 'l'}) {
            port->SetFont(Font("Helvetica", c.size));
            DRect plain = {};
            DPoint plainAdvance = {};
            ASSERT_TRUE(port->OutlineMetrics(ch, plain, plainAdvance));
            port->SetFont(Font("Helvetica", c.size, c.stretch, c.slant));
            EXPECT_FALSE(port->FontHasNoWidth());
            DRect box = {};
            DPoint advance = {};
            ASSERT_TRUE(port->OutlineMetrics(ch, box, advance));
            EXPECT_NEAR(box.y1, plain.y1, 1e-9);
            EXPECT_NEAR(box.y2, plain.y2, 1e-9);
            EXPECT_GT(box.y2 - box.y1, 0.5 * c.size);
            const double width = (1 + c.stretch) * (plain.x2 - plain.x1);
            const double lean = std::fabs(c.slant) * (plain.y2 - plain.y1);
            EXPECT_NEAR(box.x2 - box.x1, width + lean, 1e-6);
            EXPECT_NEAR(advance.x, (1 + c.stretch) * plainAdvance.x, 1e-6);
        }
        // Drawn at size 20 and the scale of 1 from (20, 10): what ink it
        // has lies within the outline of "E".
        ASSERT_TRUE(port->ErasePage());
        port->SetFont(Font("Helvetica", 20, c.stretch, c.slant));
        DRect box = {};
        DPoint advance = {};
        ASSERT_TRUE(port->OutlineMetrics('E', box, advance));
        ASSERT_TRUE(port->DrawText(Pt(20, 10), 0.0, "E", 1));
        int ink = 0, outside = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (!White(x, y)) {
                    ink++;
                    if (x + 1 < 20 + box.x1 - 1 || x > 20 + box.x2 + 1 || y + 1 < 10 + box.y1 - 1 ||
                        y > 10 + box.y2 + 1)
                        outside++;
                }
        EXPECT_EQ(outside, 0);
    }
    for (double size : {20.0, 13.0}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(port->ErasePage());
        port->SetFont(Font("Helvetica", size, -0.5));
        ASSERT_TRUE(port->DrawText(Pt(5, 10), 0.0, "Abcdef", 6));
        EXPECT_GT(DarkPixels(), 40);
    }
}

TEST_F(CGraPortLiveTest, TextInTheInterpreter)
{
    Start(120, 40);
    port->SetPenColor(Rgb(0, 0, 0));
    port->SetFont(Font("Helvetica", 20));
    ASSERT_TRUE(port->DrawText(Pt(5, 10), 0.0, "Hello \xe9", 7));
    EXPECT_GT(DarkPixels(), 100);

    DRect box = {};
    DPoint advance = {};
    ASSERT_TRUE(port->TextMetrics('A', box, advance));
    EXPECT_NEAR(advance.x, 13.34, 0.05); // 667 thousandths of the size
    EXPECT_NEAR(box.y1, 0.0, 0.5);
    EXPECT_NEAR(box.y2, 14.3, 0.5);

    // "Helvetica" is another name of a face listed under its own.
    ZuListRef names;
    std::map<std::string, std::string> aliases;
    ASSERT_TRUE(port->GetFontList(names, &aliases));
    ASSERT_TRUE(names.IsValid());
    ASSERT_EQ(aliases.count("Helvetica"), 1u);
    bool face = false, helvetica = false;
    ZuObjectRef item;
    for (unsigned i = 0; names->Get(i, item); i++) {
        const std::string name = ZuStringRef(item)->AccessLatin();
        face = face || name == aliases["Helvetica"];
        helvetica = helvetica || name == "Helvetica";
    }
    EXPECT_TRUE(face);
    EXPECT_FALSE(helvetica);
}

// A typed "-" is the hyphen: the text device of the interpreter reads the
// port's PostScript back as U+002D (the minus would be U+2212).
TEST_F(CGraPortTest, HyphensAreReadBackAsHyphens)
{
    Recorded r = Record();
    r.port->SetFont(Font("Helvetica", 12));
    ASSERT_TRUE(r.port->DrawText(Pt(10, 10), 0.0, "Saint-\xc9tienne", 13));
    ScratchDir dir;
    const std::string ps = dir.Path() + "/text.ps";
    const std::string txt = dir.Path() + "/text.txt";
    {
        std::ofstream out(ps);
        out << r.context->All() << "showpage\n";
    }
    const std::string command =
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=" + txt + " " + ps +
        " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(txt, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Saint-\xc3\x89tienne"), std::string::npos) << text;
}

// The ink of "-" is a hyphen's, about half as wide as a minus; texts in the
// symbolic fonts draw their own glyphs, where the Latin-1 names have none.
TEST_F(CGraPortLiveTest, HyphensAndSymbolFontsLeaveTheirInk)
{
    Start(120, 60);
    port->SetPenColor(Rgb(0, 0, 0));
    port->SetFont(Font("Helvetica", 50));
    ASSERT_TRUE(port->DrawText(Pt(10, 20), 0.0, "-", 1));
    int columns = 0;
    for (int x = 0; x < w; x++) {
        bool inked = false;
        for (int y = 0; y < h; y++)
            inked = inked || Dark(x, y);
        columns += inked;
    }
    // Helvetica's hyphen is 0.245 of the size wide, its minus 0.506.
    EXPECT_GE(columns, 10);
    EXPECT_LE(columns, 15);

    for (const char* name : {"Dingbats", "Symbol", "ZapfDingbats", "Helvetica"}) {
        SCOPED_TRACE(name);
        Start(200, 40);
        port->SetPenColor(Rgb(0, 0, 0));
        port->SetFont(Font(name, 20));
        ASSERT_TRUE(port->DrawText(Pt(5, 10), 0.0, "abcdefgh", 8));
        EXPECT_GT(DarkPixels(), 300);
    }
}

// ---- Brushes and fancy strokes

TEST_F(CGraPortTest, BrushShapesFillAndStroke)
{
    struct Case {
        const char* what;
        int flags;
        std::string end;
    } const cases[] = {
        {"filled and stroked", 3, "closepath gsave eofill grestore stroke "},
        {"filled", 2, "closepath eofill "},
        {"stroked", 1, "lineto stroke "},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        ChangeRecord identity = {};
        identity.kind = 7;
        identity.a = Pt(1, 0);
        identity.b = Pt(0, 1);
        EXPECT_TRUE(
            r.port->DrawBrush(ShapeBrush(UnitSquare(), c.flags), Rgb(1, 0, 0), identity, 0.0, 0))
            << c.what;
        std::string const text = Buffer(r.port);
        EXPECT_EQ(text.substr(text.size() - c.end.size()), c.end) << c.what << ": " << text;
        EXPECT_EQ(Count(text, "setlinewidth") == 1, (c.flags & 1) != 0) << c.what;
    }
    Recorded r = Record();
    ChangeRecord none = {};
    EXPECT_FALSE(r.port->DrawBrush(CPatternDefRef(), Rgb(1, 0, 0), none, 0.0, 0));
}

// A shape's cap and join outside those the interpreter knows (a file can
// hold any number) are written as the nearest it takes, in a paint and in
// a measure alike; the brush keeps the numbers it holds.
TEST_F(CGraPortTest, BrushShapeCapsAndJoinsAreWrittenAsTheNearestTheInterpreterTakes)
{
    struct Case {
        double cap, join;
        const char* written;
    } const cases[] = {
        {99, -7, "2 setlinecap 0 setlinejoin"},
        {-3, 3, "0 setlinecap 2 setlinejoin"},
        {1, 1, "1 setlinecap 1 setlinejoin"},
        {1e300, 2, "2 setlinecap 2 setlinejoin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CPatternDefRef brush = ShapeBrush(UnitSquare(), 1);
        double header[CPatternDef::MAX_RECORD];
        brush->GetElement(0, header);
        header[6] = c.cap;
        header[7] = c.join;
        brush->SetElement(0, header);
        Recorded r = Record();
        ChangeRecord identity = {};
        identity.kind = 7;
        identity.a = Pt(1, 0);
        identity.b = Pt(0, 1);
        EXPECT_TRUE(r.port->DrawBrush(brush, Rgb(1, 0, 0), identity, 0.0, 0));
        const std::string text = Buffer(r.port);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_NE(text.find("stroke"), std::string::npos) << text;
        brush->GetElement(0, header);
        EXPECT_EQ(header[6], c.cap);
        EXPECT_EQ(header[7], c.join);
    }
}

TEST_F(CGraPortTest, BrushColoursBlendAlongTheStroke)
{
    CColorDefRef colours = FillColours(1, 0, 0, 0, 0, 1, false);
    struct Case {
        double t;
        const char* text;
    } const cases[] = {
        {0.5, "0.500000 0.000000 0.500000 setrgbcolor "},
        {0.0, "1.000000 0.000000 0.000000 setrgbcolor "},
        {1.0, "0.000000 0.000000 1.000000 setrgbcolor "},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        ChangeRecord identity = {};
        identity.kind = 7;
        identity.a = Pt(1, 0);
        identity.b = Pt(0, 1);
        r.port->DrawBrush(ShapeBrush(UnitSquare(), 2, 0, 1), colours, identity, c.t, 0);
        EXPECT_EQ(Buffer(r.port).substr(0, std::strlen(c.text)), c.text) << c.t;
    }
}

namespace {

CPenDefRef FancyPen(double step, int mode)
{
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetValue(CPenDef::KIND_FANCY);
    pen->SetMotifParam(step);
    pen->SetMotifPair(0, 1.0);
    pen->SetMotifPair(1, 1.0);
    pen->SetMotifMode(mode);
    return pen;
}

} // namespace

TEST_F(CGraPortTest, FancyStrokesRepeatTheBrush)
{
    // Step 30 along a line of 100: copies centred at 0, 30, 60 and 90.
    Recorded r = Record();
    r.port->SetPen(FancyPen(30, 0));
    r.port->SetStrokeBrush(ShapeBrush(UnitSquare(), 1));
    r.port->SetPenColor(Rgb(0, 0, 0));
    r.port->DrawLine(Pt(0, 0), Pt(100, 0));
    std::vector<DPoint> starts = PointsBefore(r.context->All(), "moveto");
    // The line's own moveto, then one per copy.
    ASSERT_EQ(starts.size(), 5u) << r.context->All();
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(starts[i + 1].x, 30.0 * i - 15.0, 1e-5) << i;
        EXPECT_NEAR(std::fabs(starts[i + 1].y), 15.0, 1e-5) << i;
    }
    EXPECT_EQ(Count(r.context->All(), "newpath"), 1u);

    // The next plain stroke writes its pen and colour in full.
    CPenDefRef plain = Make<CPenDefRef>();
    r.port->SetPen(plain);
    r.port->DrawLine(Pt(0, 0), Pt(1, 1));
    for (const char* what :
         {"setlinewidth", "setlinecap", "setlinejoin", "setmiterlimit", "setdash", "setrgbcolor"})
        EXPECT_EQ(Count(r.context->sends.back(), what), 1u) << what;
    // With the fancy pen again, a circle is not recorded: stroked plainly,
    // not along the earlier path.
    r.port->SetPen(FancyPen(30, 0));
    const size_t sends = r.context->sends.size();
    r.port->DrawCircle(Pt(50, 50), 5);
    ASSERT_EQ(r.context->sends.size(), sends + 1);
    EXPECT_NE(r.context->sends.back().find("0 360 arc stroke \n"), std::string::npos);
    EXPECT_EQ(Count(r.context->sends.back(), "moveto"), 1u);
}

// While kept, the port paints in the pen and fill colours it held: a
// colour set meanwhile (as a text sets its own), a brush's colour numbers,
// a hatching's and a gradient's colours all give them; afterwards the
// colours held before are back and take new ones again.
TEST_F(CGraPortTest, KeptColoursPaintEverythingInTheColoursHeld)
{
    Recorded r = Record();
    // Colours of two indexes, the first current: only it is painted.
    r.port->SetPenColor(FillColours(0.75, 0.75, 0.75, 0, 0, 0, false));
    r.port->SetFillColor(FillColours(0.5, 0.5, 0.5, 0, 0, 0, false));
    r.port->KeepColours(true);
    EXPECT_TRUE(r.port->AreColoursKept());
    r.port->SetPenColor(Rgb(1, 0, 0));
    r.port->SetFillColor(FillColours(0, 1, 0, 0, 0, 1, false));
    r.port->DrawLine(Pt(0, 0), Pt(10, 0));
    r.port->SetFont(Make<CFontDefRef>());
    r.port->DrawText(Pt(0, 0), 0.0, "abc", 3);
    r.port->SetPen(FancyPen(30, 0));
    r.port->SetStrokeBrush(ShapeBrush(UnitSquare(), 3, 2, 5));
    r.port->DrawLine(Pt(0, 0), Pt(100, 0));
    r.port->SetPen(Make<CPenDefRef>());
    for (int kind : {CMotifDef::KIND_HATCHING, CMotifDef::KIND_GRADIENT}) {
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(kind);
        r.port->SetMotif(m);
        r.port->BeginPath();
        Square(r.port, 0, 0, 10, 10);
        r.context->answer = BoxAnswer(0, 0, 10, 10);
        r.port->EndPath(true, false, true);
    }
    const std::string kept = r.context->All();
    EXPECT_NE(kept.find("0.750000 0.750000 0.750000 setrgbcolor"), std::string::npos) << kept;
    EXPECT_NE(kept.find("0.500000 0.500000 0.500000 setrgbcolor"), std::string::npos) << kept;
    for (const char* other :
         {"1.000000 0.000000 0.000000 setrgbcolor", "0.000000 1.000000 0.000000 setrgbcolor",
          "0.000000 0.000000 1.000000 setrgbcolor", "0.000000 0.000000 0.000000 setrgbcolor"})
        EXPECT_EQ(kept.find(other), std::string::npos) << other << " in " << kept;
    // The gradient's colours.
    const size_t shading = kept.find("/ShadingType");
    ASSERT_NE(shading, std::string::npos) << kept;
    EXPECT_EQ(Count(kept.substr(shading), "[ 0.500000 0.500000 0.500000 ]"), 2u) << kept;

    r.context->sends.clear();
    r.port->KeepColours(false);
    EXPECT_FALSE(r.port->AreColoursKept());
    r.port->DrawLine(Pt(0, 0), Pt(10, 0));
    r.port->SetPenColor(Rgb(1, 0, 0));
    r.port->DrawLine(Pt(0, 0), Pt(10, 0));
    const std::string after = r.context->All();
    EXPECT_LT(after.find("0.750000 0.750000 0.750000 setrgbcolor"),
              after.find("1.000000 0.000000 0.000000 setrgbcolor"))
        << after;
}

TEST_F(CGraPortTest, FittedFancyStrokes)
{
    struct Case {
        const char* what;
        bool closed;
        size_t copies;
    } const cases[] = {
        {"closed: three of 30 + 10/3", true, 3},
        {"open: one more, past the end", false, 4},
    };
    for (const Case& c : cases) {
        Recorded r = Record();
        r.port->SetPen(FancyPen(30, 0x200));
        r.port->SetStrokeBrush(ShapeBrush(UnitSquare(), 1));
        r.port->BeginPath();
        Square(r.port, 0, 0, 25, 25);
        const size_t before = r.context->sends.size();
        EXPECT_TRUE(r.port->EndPath(false, true, c.closed)) << c.what;
        std::string after;
        for (size_t i = before; i < r.context->sends.size(); i++)
            after += r.context->sends[i];
        std::vector<DPoint> starts = PointsBefore(after, "moveto");
        std::vector<DPoint> firsts = PointsBefore(after, "lineto");
        ASSERT_EQ(starts.size(), c.copies) << c.what << ": " << after;
        for (size_t i = 0; i < starts.size(); i++)
            EXPECT_NEAR(Distance(starts[i], firsts[4 * i]), 30.0 + 10.0 / 3.0, 1e-4) << c.what << i;
    }
}

TEST_F(CGraPortTest, FancyPathsTooLongForThePathObjectAreStrokedPlainly)
{
    Recorded r = Record();
    r.port->SetPen(FancyPen(5, 0));
    r.port->SetStrokeBrush(ShapeBrush(UnitSquare(), 1));
    r.port->BeginPath();
    for (int i = 0; i < 150; i++)
        r.port->DrawCurve(Pt(i, 0), Pt(i, 1), Pt(i + 1, 1), Pt(i + 1, 0));
    EXPECT_TRUE(r.port->EndPath(false, true, false));
    EXPECT_NE(r.context->sends.back().find(" stroke newpath \n"), std::string::npos);
    EXPECT_EQ(Count(r.context->sends.back(), "moveto"), 0u); // no brush copies
}

TEST_F(CGraPortLiveTest, FancyStrokeInTheInterpreter)
{
    Start(120, 40);
    port->SetPen(FancyPen(20, 0));
    port->SetStrokeBrush(ShapeBrush(UnitSquare(), 2));
    port->SetPenColor(Rgb(0, 0, 0));
    CGraTransform t = {0, 0, 1.0, 0};
    port->SetTransform(t);
    ASSERT_TRUE(port->DrawLine(Pt(10, 20), Pt(110, 20)));
    // Squares of 20 centred on the line at 10, 30 ... 110.
    EXPECT_TRUE(Dark(20, 20));
    EXPECT_TRUE(Dark(20, 28));
    EXPECT_TRUE(White(20, 35));
    EXPECT_TRUE(White(60, 5));
}

namespace {

// The interpreter's current line width, asked through the port's context.
double LineWidthNow(const CGraPortRef& port)
{
    port->AddText("currentlinewidth 0 printobject flush");
    EXPECT_TRUE(port->Flush());
    return port->RetResultCount() == 1 ? port->RetResult(0) : -1.0;
}

// The counts of the interpreter's operand and dictionary stacks.
std::pair<double, double> Stacks(const CGraPortRef& port)
{
    port->AddText("countdictstack cvr count cvr 0 printobject 0 printobject flush");
    EXPECT_TRUE(port->Flush());
    return port->RetResultCount() == 2 ? std::make_pair(port->RetResult(0), port->RetResult(1))
                                       : std::make_pair(-1.0, -1.0);
}

} // namespace

// A rounded corner whose first leg or second leg has no length, or both,
// has no arc: the corner itself is drawn, painted at once and collected in
// a path with a gradient fill, where the interpreter refused the arc.
TEST_F(CGraPortLiveTest, RoundCornersOfNoLengthDrawTheCorner)
{
    const struct {
        const char* what;
        DPoint p0, p1, p2;
    } cases[] = {
        {"first leg", Pt(10, 10), Pt(10, 10), Pt(30, 10)},
        {"second leg", Pt(10, 10), Pt(30, 10), Pt(30, 10)},
        {"both", Pt(10, 10), Pt(10, 10), Pt(10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(40, 40);
        const int depth = ExecutionDepth(context);
        port->SetPenColor(Rgb(0, 0, 0));
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(2.0);
        port->SetPen(pen);
        EXPECT_TRUE(port->DrawRoundCorner(c.p0, c.p1, c.p2, 3.0));
        EXPECT_EQ(Dark(20, 10), c.p2.x == 30.0 || c.p1.x == 30.0);
        // Collected with a gradient fill: the box is asked and the fill runs.
        port->SetFillColor(FillColours(1, 0, 0, 0, 0, 1, false));
        CMotifDefRef m = Make<CMotifDefRef>();
        m->SetValue(CMotifDef::KIND_GRADIENT);
        port->SetMotif(m);
        port->BeginPath();
        EXPECT_TRUE(port->DrawRoundCorner(c.p0, c.p1, c.p2, 3.0));
        port->DrawLine(c.p2, Pt(10, 30));
        EXPECT_TRUE(port->EndPath(true, true, true));
        EXPECT_EQ(ExecutionDepth(context), depth);
        EXPECT_DOUBLE_EQ(LineWidthNow(port), 2.0);
    }
}

// Three isolated drawings in one deferred piece, the middle one failing
// after saving the graphics state (and, in the second round, inside a
// gradient fill that asks the interpreter for its box): the two others are
// drawn, the failing one leaves nothing (its colour, its line width, its
// saved states, entries on the stacks), and a hundred such failures later
// the interpreter's execution stack is as deep as before.
TEST_F(CGraPortLiveTest, AnIsolatedDrawingThatFailsLeavesTheOthersAndTheStateAsBefore)
{
    for (const bool inGradient : {false, true}) {
        SCOPED_TRACE(inGradient ? "in a gradient fill" : "plain");
        Start(60, 20);
        const int depth = ExecutionDepth(context);
        const double width = LineWidthNow(port);
        const std::pair<double, double> stacks = Stacks(port);
        port->SetDeferred(true);
        const auto square = [&](double x, const CColorDefRef& colour) {
            const CGraIsolated isolated(port);
            port->SetFillColor(colour);
            port->SetMotif(Make<CMotifDefRef>());
            port->BeginPath();
            Square(port, x, 5, x + 10, 15);
            port->EndPath(true, false, true);
        };
        for (int round = 0; round < 100; round++) {
            square(5, Rgb(1, 0, 0));
            {
                const CGraIsolated isolated(port);
                port->AddText("7 setlinewidth 0 0 1 setrgbcolor gsave 9 setlinewidth 1 dict begin "
                              "mark 1 2 ");
                if (!inGradient)
                    port->AddText("lumbra_planted_fault ");
                port->SetFillColor(FillColours(0, 0, 1, 0, 0, 1, false));
                CMotifDefRef m = Make<CMotifDefRef>();
                m->SetValue(CMotifDef::KIND_GRADIENT);
                port->SetMotif(m);
                port->BeginPath();
                Square(port, 25, 5, 35, 15);
                if (inGradient)
                    port->DrawRoundCorner(Pt(25, 5), Pt(25, 5), Pt(30, 5), 2.0);
                if (inGradient)
                    port->AddText("lumbra_planted_fault ");
                port->EndPath(true, false, true);
                port->AddText("grestore ");
            }
            square(45, Rgb(0, 1, 0));
        }
        port->SetDeferred(false);
        ASSERT_TRUE(port->Flush());
        EXPECT_EQ(Pixel(10, 10), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(Pixel(50, 10), (std::vector<int>{0, 255, 0}));
        EXPECT_EQ(Pixel(30, 10), (std::vector<int>{255, 255, 255}));
        EXPECT_DOUBLE_EQ(LineWidthNow(port), width);
        EXPECT_EQ(ExecutionDepth(context), depth);
        EXPECT_EQ(Stacks(port), stacks);
    }
}

// Every number an operation takes is checked at the port's door: one that
// is not finite refuses the operation whole, which changes nothing of what
// the port or the interpreter hold. A drawing after it is, byte for byte,
// the same drawing made without it.
TEST_F(CGraPortLiveTest, ANumberThatIsNotFiniteRefusesTheOperationAndChangesNothing)
{
    const auto setUp = [this] {
        Start(60, 60);
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(3.0);
        port->SetPen(pen);
        port->SetPenColor(Rgb(0, 0, 0));
        port->SetFillColor(Rgb(1, 0, 0));
        port->SetFont(Font("Helvetica", 12));
    };
    const auto drawing = [this] {
        port->DrawText(Pt(5, 40), 20.0, "Ab", 2);
        port->DrawRect(Pt(30, 5), Pt(55, 25), 0.0, true, true);
        port->BeginPath();
        port->DrawCircle(Pt(40, 45), 8.0);
        port->EndPath(true, true, true);
        port->DrawLine(Pt(5, 5), Pt(25, 30));
        EXPECT_TRUE(port->Flush());
        context->ReadBack();
        return std::vector<unsigned char>(context->RetBuffer(),
                                          context->RetBuffer() + context->RetBufferSize());
    };
    setUp();
    const std::vector<unsigned char> plain = drawing();

    const struct {
        const char* what;
        std::function<bool(double)> run;
    } operations[] = {
        {"text angle", [this](double v) { return port->DrawText(Pt(10, 10), v, "Xy", 2); }},
        {"text place", [this](double v) { return port->DrawText(Pt(v, 10), 15.0, "Xy", 2); }},
        {"line", [this](double v) { return port->DrawLine(Pt(1, 1), Pt(v, 3)); }},
        {"rectangle angle",
         [this](double v) { return port->DrawRect(Pt(1, 1), Pt(9, 9), v, true, true); }},
        {"rectangle corner",
         [this](double v) { return port->DrawRect(Pt(1, v), Pt(9, 9), 0.0, true, true); }},
        {"circle", [this](double v) { return port->DrawCircle(Pt(10, 10), v); }},
        {"arc angle",
         [this](double v) { return port->DrawEllipseArc(Pt(9, 9), Pt(4, 3), 0, v, 0, 225); }},
        {"arc turn",
         [this](double v) { return port->DrawEllipseArc(Pt(9, 9), Pt(4, 3), 0, 90, v, 223); }},
        {"curve",
         [this](double v) { return port->DrawCurve(Pt(1, 1), Pt(v, 5), Pt(5, 9), Pt(9, 9)); }},
        {"corner",
         [this](double v) { return port->DrawRoundCorner(Pt(1, 1), Pt(9, 1), Pt(9, 9), v); }},
        {"erase", [this](double v) { return port->EraseRect(Pt(30, 5), Pt(v, 25)); }},
        {"clip",
         [this](double v) {
             port->ClipRect(Pt(0, 0), Pt(v, 10));
             return false;
         }},
        {"transform",
         [this](double v) {
             CGraTransform t;
             port->InitTransform(t);
             t.angle = v;
             return port->SetTransform(t);
         }},
        {"screen",
         [this](double v) {
             return port->SetScreen(CGraScreen{v, 0.0, 1, false, false});
         }},
        {"path",
         [this](double v) {
             port->BeginPath();
             const bool segment = port->DrawLine(Pt(1, 1), Pt(9, v));
             port->EndPath(true, true, false);
             return segment;
         }},
        {"queued box",
         [this](double v) {
             port->BeginQueuedBounds();
             port->BeginBounds();
             const bool segment = port->DrawLine(Pt(1, 1), Pt(9, v));
             bool measured = true;
             port->QueueEndBounds(false, false, [&](bool ok, const DRect&) { measured = ok; });
             port->FlushQueuedBounds();
             return segment || measured;
         }},
        {"hit",
         [this](double v) {
             port->BeginHitTest();
             port->DrawRect(Pt(1, 1), Pt(9, 9), 0.0, true, true);
             return port->EndHitTest(Pt(v, 5), 1.0, true, true, true);
         }},
    };
    for (const auto& operation : operations)
        for (double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(std::string(operation.what) + " " + std::to_string(v));
            setUp();
            EXPECT_FALSE(operation.run(v));
            EXPECT_TRUE(port->RetLength() == 0 || port->Flush());
            EXPECT_TRUE(drawing() == plain);
        }
}

// ---------------------------------------------------------------------------
// Long and fine strokes drawn as set
// ---------------------------------------------------------------------------

namespace {

// Where a drawing is seen: the screen at a zoom (a display at 72 dpi, no
// anti-aliasing), or an export's image at its resolution with the
// anti-aliasing "Super".
struct Seen {
    const char* what;
    double zoom;
    double dpi;
    bool image;
};
const Seen kSeen[] = {
    {"screen 50 %", 0.5, 72, false},       {"screen 100 %", 1.0, 72, false},
    {"screen 200 %", 2.0, 72, false},      {"screen 400 %", 4.0, 72, false},
    {"export 121 dpi", 1.0, 120.95, true}, {"export 300 dpi", 1.0, 300, true},
};
const int kSide = 240;

using PortDrawing = std::function<void(const CGraPortRef&)>;

// The texts a port sends for a drawing in black with the pen (and brush)
// given, seen as `seen` with the drawing's point `centre` (millimetres) in
// the middle of kSide x kSide pixels.
std::vector<std::string> Written(const CPenDefRef& pen, const CPatternDefRef& brush,
                                 const PortDrawing& draw, const Seen& seen, const DPoint& centre)
{
    CGraPortRef port = Make<CGraPortRef>();
    RecordingContextRef rec = Make<RecordingContextRef>();
    port->SetTarget(rec);
    port->InitGraphics();
    CGraTransform t;
    port->InitTransform(t);
    t.scale = seen.zoom * 72.0 / 25.4;
    const double device = seen.image ? seen.dpi / 72.0 : 1.0;
    t.dx = kSide / 2.0 / (t.scale * device) - centre.x;
    t.dy = kSide / 2.0 / (t.scale * device) - centre.y;
    port->SetTransform(t);
    port->SetDeviceScale(device);
    CColorDefRef black = Make<CColorDefRef>();
    black->SetRGB(0, 0, 0);
    port->SetPenColor(black);
    port->SetPen(pen);
    if (brush.IsValid())
        port->SetStrokeBrush(brush);
    draw(port);
    port->Flush();
    return rec->sends;
}

std::string Joined(const std::vector<std::string>& pieces)
{
    std::string all;
    for (const std::string& p : pieces)
        all += p;
    return all;
}

// The pixels the texts draw where they are seen, row after row.
std::vector<unsigned char> Drawn(const std::vector<std::string>& pieces, const Seen& seen)
{
    GSContextRef gs = Make<GSContextRef>();
    if (!seen.image) {
        EXPECT_TRUE(gs->CreateContext(kSide, kSide, GS_VIEW_RGB24));
        for (const std::string& p : pieces)
            EXPECT_TRUE(gs->ExecuteText(p.data(), int(p.size())));
        gs->ReadBack();
        const unsigned char* rows = gs->RetBuffer();
        return std::vector<unsigned char>(rows, rows + size_t(gs->RetRowBytes()) * kSide);
    }
    ScratchDir dir;
    const std::string file = dir.Path() + "/seen.png";
    EXPECT_TRUE(gs->CreateRenderDevice(kSide, kSide, seen.dpi, 24, ZuStringRef("png16m")));
    EXPECT_TRUE(gs->BeginRender(file.c_str(), 4));
    for (const std::string& p : pieces)
        EXPECT_TRUE(gs->ExecuteText(p.data(), int(p.size())));
    EXPECT_TRUE(gs->ExecuteText("showpage\n", 9));
    EXPECT_TRUE(gs->EndRender());
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    std::vector<unsigned char> pixels;
    EXPECT_TRUE(ReadTestPngPixels(bytes, pixels));
    return pixels;
}

// Pixels of two drawings of kSide x kSide that differ (their sizes apart).
size_t Differ(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
        return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    const size_t row = a.size() / kSide;
    const size_t pixel = row / kSide;
    size_t n = 0;
    for (size_t y = 0; y < size_t(kSide); y++)
        for (size_t x = 0; x < size_t(kSide); x++)
            n += std::memcmp(&a[y * row + x * pixel], &b[y * row + x * pixel], pixel) != 0;
    return n;
}

// The dash setting a text writes: from its "[" to "setdash".
std::string DashText(const std::string& text)
{
    const size_t at = text.find("setdash");
    if (at == std::string::npos)
        return "";
    const size_t open = text.rfind('[', at);
    return open == std::string::npos ? "" : text.substr(open, at + 7 - open);
}

// The text the port wrote before its dashes were bounded: the pattern set,
// written as it is for a path too short for any bound.
std::vector<std::string> Plain(const std::vector<std::string>& pieces, const CPenDefRef& pen)
{
    CGraPortRef port = Make<CGraPortRef>();
    RecordingContextRef rec = Make<RecordingContextRef>();
    port->SetTarget(rec);
    port->SetPen(pen);
    port->DrawLine(DPoint{0, 0}, DPoint{1, 0});
    const std::string set = DashText(rec->All());
    std::string all = Joined(pieces);
    const std::string written = DashText(all);
    EXPECT_FALSE(set.empty());
    if (!written.empty())
        all.replace(all.find(written), written.size(), set);
    // In pieces cut between tokens, as the port cuts them.
    std::vector<std::string> out;
    size_t from = 0;
    while (from < all.size()) {
        size_t to = Min(all.size(), from + 8000);
        while (to < all.size() && all[to - 1] != ' ' && all[to - 1] != '\n')
            --to;
        out.push_back(all.substr(from, to - from));
        from = to;
    }
    return out;
}

CPenDefRef DashedPen(double width, std::vector<double> pattern, double offset = 0.0)
{
    CPenDefRef pen = Make<CPenDefRef>();
    pen->SetWidth(width);
    for (size_t i = 0; i + 1 < pattern.size(); i += 2) {
        pen->SetDash(int(i / 2), pattern[i]);
        pen->SetGap(int(i / 2), pattern[i + 1]);
    }
    pen->SetDashOffset(offset);
    return pen;
}

// A free polygon of 400 points zigzagging +-95 mm, half a millimetre apart.
void Zigzag(const CGraPortRef& port)
{
    port->BeginPath();
    for (int i = 0; i + 1 < 400; i++)
        port->DrawLine(DPoint{-100 + 0.5 * i, i % 2 ? 95.0 : -95.0},
                       DPoint{-100 + 0.5 * (i + 1), i % 2 ? -95.0 : 95.0});
    port->EndPath(false, true, false);
}

// A closed polygon on the frame of a page of 210 x 297.
void Frame(const CGraPortRef& port)
{
    const DPoint c[4] = {{-105, -148.5}, {105, -148.5}, {105, 148.5}, {-105, 148.5}};
    port->BeginPath();
    for (int i = 0; i < 4; i++)
        port->DrawLine(c[i], c[(i + 1) % 4]);
    port->EndPath(false, true, true);
}

} // namespace

// Ordinary patterns along long paths draw what the pattern set draws, pixel
// for pixel, on the screen at every zoom and in exports: the text is the
// one written before any bound, and so are its pixels. A bound on the
// number of dashes (10,000 in proportion) changes every one of them.
TEST_F(CGraPortTest, OrdinaryDashesAlongLongPathsAreDrawnAsSet)
{
    struct Case {
        const char* what;
        CPenDefRef pen;
        PortDrawing draw;
        DPoint centre;
        // A pattern far below an eighth of a pixel everywhere, drawn at a
        // coarser one that leaves the same pixels.
        bool fitted = false;
    } const cases[] = {
        {"a zigzag of 400 points, dashes 0.1 and 0.1", DashedPen(0.1, {0.1, 0.1}), Zigzag, {0, 0}},
        {"the page's frame closed, dashes 0.04", DashedPen(0.1, {0.04, 0.04}), Frame, {105, 148.5}},
        {"an ellipse's arc of 350 degrees, its length 2.8 times below its radius's turn",
         DashedPen(0.2, {0.02, 0.03}),
         [](const CGraPortRef& port) {
             port->BeginPath();
             port->DrawEllipseArc(DPoint{0, 0}, DPoint{200, 5}, 0, 350, 0, 223);
             port->EndPath(false, true, false);
         },
         {200, 0}},
        {"loops of curves, four lengths and an offset",
         DashedPen(0.15, {0.3, 0.1, 0.05, 0.1}, 0.2),
         [](const CGraPortRef& port) {
             port->BeginPath();
             for (int i = 0; i < 60; i++)
                 port->DrawCurve(DPoint{-60.0 + 2 * i, 0}, DPoint{-60.0 + 2 * i + 80, 90},
                                 DPoint{-60.0 + 2 * i - 78, 90}, DPoint{-60.0 + 2 * (i + 1), 0});
             port->EndPath(false, true, false);
         },
         {0, 40}},
        {"rounded corners, dashes 0.05",
         DashedPen(0.1, {0.05, 0.05}),
         [](const CGraPortRef& port) {
             port->BeginPath();
             for (int i = 0; i < 40; i++) {
                 const double r = 20 + i;
                 port->DrawRoundCorner(DPoint{-r, 0}, DPoint{-r, r}, DPoint{r, r}, 5);
                 port->DrawRoundCorner(DPoint{r, r}, DPoint{r, -r}, DPoint{-r, -r}, 5);
             }
             port->EndPath(false, true, false);
         },
         {-20, 20}},
        {"the page's frame, dashes of 0.002 fitted",
         DashedPen(0.1, {0.002, 0.002}),
         Frame,
         {105, 148.5},
         true},
        {"the page's frame, dashes of 0.001 and gaps of 0.003 fitted",
         DashedPen(0.3, {0.001, 0.003}),
         Frame,
         {-105, 0},
         true},
    };
    for (const Case& c : cases)
        for (const Seen& seen : kSeen) {
            SCOPED_TRACE(std::string(c.what) + ", " + seen.what);
            const std::vector<std::string> text =
                Written(c.pen, CPatternDefRef(), c.draw, seen, c.centre);
            const std::vector<std::string> plain = Plain(text, c.pen);
            EXPECT_EQ(DashText(Joined(text)) == DashText(Joined(plain)), !c.fitted);
            const std::vector<unsigned char> drawn = Drawn(text, seen), before = Drawn(plain, seen);
            EXPECT_EQ(Differ(drawn, before), 0u);
            EXPECT_NE(Differ(before, std::vector<unsigned char>(before.size(), 255)), 0u)
                << "no ink";
        }
}

// A brush without "R\xe9partition r\xe9guli\xe8re" along a path long enough for
// tens of thousands of copies is drawn to its end: a copy at every step
// the path's walk takes, the last at its end, on the screen and in exports.
TEST_F(CGraPortTest, ALongBrushStrokeIsDrawnToItsEnd)
{
    struct Case {
        const char* what;
        double step;
        std::vector<std::pair<DPoint, DPoint>> lines;
    };
    // As many points as the brush's walk holds.
    std::vector<std::pair<DPoint, DPoint>> zigzag;
    for (int i = 0; i + 1 < 190; i++)
        zigzag.push_back({DPoint{-100 + 0.5 * i, i % 2 ? 95.0 : -95.0},
                          DPoint{-100 + 0.5 * (i + 1), i % 2 ? -95.0 : 95.0}});
    const Case cases[] = {
        {"a zigzag of 190 points, a copy a millimetre", 1.0, zigzag},
        {"a line of 40 metres, a copy every 2.5 millimetres",
         2.5,
         {{DPoint{-20000, 0}, DPoint{20000, 0}}}},
    };
    for (const Case& c : cases) {
        // What the walk takes: a copy at the start and one a step on.
        CGraPathRef walk = Make<CGraPathRef>();
        for (const auto& l : c.lines)
            walk->AddLine(l.first, l.second);
        const size_t steps = size_t(walk->CountSteps(c.step));
        ASSERT_GT(steps, size_t(CGraPort::FEW_BRUSH_COPIES));
        const DPoint end = c.lines.back().second;
        for (const Seen& seen : {kSeen[1], kSeen[4]}) {
            SCOPED_TRACE(std::string(c.what) + ", " + seen.what);
            const auto draw = [&c](const CGraPortRef& port) {
                port->BeginPath();
                for (const auto& l : c.lines)
                    port->DrawLine(l.first, l.second);
                port->EndPath(false, true, false);
            };
            const std::vector<std::string> text =
                Written(FancyPen(c.step, 0), ShapeBrush(UnitSquare(), 2), draw, seen, end);
            const std::string all = Joined(text);
            // One fill a copy.
            EXPECT_EQ(Count(all, " eofill"), steps + 1);
            // The last copy at the path's end: ink within a step of it.
            const std::vector<unsigned char> drawn = Drawn(text, seen);
            const size_t pixel = seen.image ? 4 : 3;
            const size_t row = seen.image ? size_t(kSide) * 4 : drawn.size() / kSide;
            const int reach = int(std::ceil(c.step * seen.zoom * seen.dpi / 25.4)) + 1;
            int ink = 0;
            for (int y = kSide / 2 - reach; y <= kSide / 2 + reach; y++)
                for (int x = kSide / 2 - reach; x <= kSide / 2 + reach; x++) {
                    const unsigned char* p = drawn.data() + row * size_t(y) + pixel * size_t(x);
                    ink += int(p[0]) + p[1] + p[2] < 3 * 128;
                }
            EXPECT_GT(ink, 0);
        }
    }
}

// A path far longer than any page (a file's coordinates) takes at most
// MAX_BRUSH_COPIES copies, spread along the whole of it to its end.
TEST_F(CGraPortTest, ABrushAlongAPathFarLongerThanAnyPageIsSpreadToItsEnd)
{
    Recorded r = Record();
    r.port->SetPen(FancyPen(1.0, 0));
    r.port->SetStrokeBrush(ShapeBrush(UnitSquare(), 2));
    r.port->SetPenColor(Rgb(0, 0, 0));
    r.port->DrawLine(Pt(-5e8, 0), Pt(5e8, 0));
    const std::string all = r.context->All();
    const size_t copies = Count(all, " eofill");
    EXPECT_GE(copies, size_t(CGraPort::MAX_BRUSH_COPIES) - 1);
    EXPECT_LE(copies, size_t(CGraPort::MAX_BRUSH_COPIES) + 1);
    // The last copy's corners near the line's end.
    const std::vector<DPoint> starts = PointsBefore(all, "moveto");
    ASSERT_FALSE(starts.empty());
    EXPECT_GT(starts.back().x, 5e8 - 1e4);
}

// Arcs of every span draw as they did before their turn was bounded: the
// angles written as given where the interpreter draws them at once, and
// an arc a whole turn back within the text's rounding (2 pi to 0, as the
// program's own arithmetic gives it) draws nothing, as at 6.283185307; one
// a whole turn on within rounding, its whole ellipse.
TEST_F(CGraPortLiveTest, ArcsOfATurnWithinRoundingDrawAsBefore)
{
    // Degrees a radian as the program turns an arc's angles: 2 pi is
    // 360.00000001 degrees.
    const double kDeg = 57.29577951471995;
    const double twoPi = 6.283185307179586;
    // The pixels of an arc about (30, 30) of radii 20 and 12 of the kind.
    const auto pixels = [this](double a1, double a2, int kind) {
        Start(60, 60);
        port->SetPenColor(Rgb(0, 0, 0));
        CPenDefRef pen = Make<CPenDefRef>();
        pen->SetWidth(2.0);
        port->SetPen(pen);
        port->BeginPath();
        port->DrawEllipseArc(DPoint{30, 30}, DPoint{20, 12}, a1, a2, 0.0, kind);
        EXPECT_TRUE(port->EndPath(false, true, kind != 223));
        std::vector<int> all;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const std::vector<int> p = Pixel(x, y);
                all.insert(all.end(), p.begin(), p.end());
            }
        return all;
    };
    struct Case {
        const char* what;
        double a1, a2;
        // The angles the text held before any bound, and so draws.
        double b1, b2;
    } const cases[] = {
        {"2 pi to 0", twoPi * kDeg, 0.0, 360.0, 0.0},
        {"a turn and 2 pi to a turn", 360 + twoPi * kDeg, 360.0, 720.0, 360.0},
        {"6.283185307 to 0", 6.283185307 * kDeg, 0.0, 360.0, 0.0},
        {"0 to 2 pi", 0.0, twoPi * kDeg, 0.0, 360.0},
        {"two turns to three, within rounding", 720.0, 1080.0000001, 720.0, 1080.0},
        {"a quarter to a quarter less a turn, within rounding", 90.0, -270.00000001, 90.0, -270.0},
        {"an ordinary span", 30.0, 200.0, 30.0, 200.0},
        {"an end before the start", 200.0, 30.0, 200.0, 30.0},
    };
    for (int kind : {223, 224, 225})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(kind));
            EXPECT_TRUE(pixels(c.a1, c.a2, kind) == pixels(c.b1, c.b2, kind));
        }
    // What those draw: nothing for 2 pi to 0 (but a pie's radius), the
    // whole ellipse for 0 to 2 pi.
    const std::vector<int> blank(60 * 60 * 3, 255);
    EXPECT_TRUE(pixels(twoPi * kDeg, 0.0, 223) == blank);
    EXPECT_TRUE(pixels(0.0, twoPi * kDeg, 223) == pixels(0.0, 360.0, 222));
}
