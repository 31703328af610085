#include "app/graport.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>

#include "si/classfactory.h"
#include "si/error.h"
#include "si/globallock.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/string.h"

ZU_IMPLEMENT_CLASS(CGraPort, "app/graport", ZU_CLASS_NOT_STORED)

namespace {

// Room for the longest "%f" text of a double (309 digits, the point, six
// decimals and a sign).
const int kNumberRoom = 400;

// The byte values of a binary object sequence and its object types.
const unsigned char kBinarySequence = 129;
const unsigned char kTypeReal = 2;
const unsigned char kTypeBoolean = 4;
const unsigned char kTypeString = 5;
const unsigned char kTypeArray = 9;
// A font name of this length or more ends the list.
const int kFontNameLimit = 100;

const double kDegreesPerRadian = 57.29577951471995;
const double kRadiansPerDegree = 0.017453292519444445;

const char* const kSpotFunctions[9] = {
    nullptr,
    "{ 180 mul cos exch 180 mul cos add 2 div }",
    "{ dup mul exch dup mul add 1 exch sub }",
    "{ abs exch abs 2 copy add 1 gt {1 sub dup mul exch 1 sub dup mul add 1 sub } "
    "{ dup mul exch dup mul add 1 exch sub } ifelse }",
    "{ abs exch abs 2 copy add .75 le { dup mul exch dup mul add 1 exch sub } "
    "{ 2 copy add 1.25 le { .85 mul add 1 exch sub } "
    "{ 1 sub dup mul exch 1 sub dup mul add 1 sub } ifelse } ifelse }",
    "{ dup mul exch dup mul add 1 sub }",
    "{ abs exch abs .8 mul add 2 div }",
    "{ exch pop }",
    "{ add 2 div }",
};

// Room for the "%f" text of a number the short way takes: a sign, 7
// digits, the point and six decimals, and the byte after them that its
// word-wide writes reach.
const int kShortNumberRoom = 16;

// The two digits of 0 to 99.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void PutDigitPair(char* out, uint32_t pair)
{
    out[0] = kDigitPairs[2 * pair];
    out[1] = kDigitPairs[2 * pair + 1];
}

// The text of each whole number below 1000 (the whole part of nearly
// every number a page holds): its digits, then their count.
struct SmallWholes {
    char entry[1000][4];
    constexpr SmallWholes() : entry()
    {
        for (int i = 0; i < 1000; i++) {
            const int width = i >= 100 ? 3 : i >= 10 ? 2 : 1;
            for (int k = 0, v = i; k < 3; k++, v /= 10)
                entry[i][k < width ? width - 1 - k : k] = char('0' + (k < width ? v % 10 : 0));
            entry[i][3] = char(width);
        }
    }
};
constexpr SmallWholes kSmallWholes;

// "%f" of a number below 2^40 / 10^6 (a million or so: every coordinate,
// colour and width a page holds) without the general conversion: the
// number times 10^6, rounded to the nearest whole, is the text's digits.
// The product is off the exact one by at most half a unit in its last
// place (2^-13 here); where that could move it across a half, the general
// conversion decides. Writes into `out`, which has kShortNumberRoom bytes
// (the bytes after the text among them may be written too), and answers
// the length of the text, or 0 when the number takes the general way.
int FormatShortReal(char* out, double value)
{
    const double scaled = std::fabs(value) * 1e6;
    if (!(scaled < 0x1p40))
        return 0;
    // Below 2^40 the conversion to an integer is the floor.
    const int64_t truncated = int64_t(scaled);
    const double fraction = scaled - double(truncated);
    if (std::fabs(fraction - 0.5) < 0x1p-10)
        return 0;
    const uint64_t digits = uint64_t(truncated) + (fraction > 0.5 ? 1 : 0);
    uint32_t units = uint32_t(digits / 1000000);
    const uint32_t decimals = uint32_t(digits - uint64_t(units) * 1000000);
    // The sign stays on a negative number that rounds to zero, as "%f" keeps
    // it; without one the whole part writes over it.
    char* p = out;
    *p = '-';
    p += std::signbit(value) ? 1 : 0;
    if (units < 1000) {
        std::memcpy(p, kSmallWholes.entry[units], 4);
        p += kSmallWholes.entry[units][3];
    } else {
        // At most 7 digits, from the end.
        int width = 4;
        for (uint32_t bound = 10000; width < 7 && units >= bound; bound *= 10)
            width++;
        char* q = p + width;
        while (units >= 10) {
            q -= 2;
            PutDigitPair(q, units % 100);
            units /= 100;
        }
        if (q > p)
            *--q = char('0' + units);
        p += width;
    }
    if (decimals == 0) {
        std::memcpy(p, ".0000000", 8);
        return int(p + 7 - out);
    }
    *p++ = '.';
    PutDigitPair(p, decimals / 10000);
    PutDigitPair(p + 2, decimals / 100 % 100);
    PutDigitPair(p + 4, decimals % 100);
    return int(p + 6 - out);
}

// "%f" in the C locale, whatever the process's locale, without its
// terminating zero; answers the length, or -1 when the text does not fit
// `size` bytes with a terminating zero.
int FormatRealText(char* out, int size, double value)
{
    if (size > kShortNumberRoom) {
        const int n = FormatShortReal(out, value);
        if (n > 0)
            return n;
    }
    std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return -1;
    return int(r.ptr - out);
}

// Whether a number goes to the interpreter as zero, or as no number at
// all: written with six decimals, anything within half the last one of
// zero is zero.
bool WrittenAsZero(double value)
{
    return !(std::fabs(value) > 0.5e-6);
}

// Whether every number is finite: the port's door. A number that is not
// would go to the interpreter as a name it does not know, and the error
// would cut the operation's text short after what it had begun (a
// "gsave", a pen the cache believes set): an operation given one is
// refused whole, before it writes or records anything.
bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The same with its terminating zero; false when it does not fit.
bool FormatReal(char* out, int size, double value)
{
    const int n = FormatRealText(out, size, value);
    if (n < 0)
        return false;
    out[n] = '\0';
    return true;
}

void FormatInt(char* out, int size, int32_t value)
{
    std::to_chars_result r = std::to_chars(out, out + size - 1, value);
    *r.ptr = '\0';
}

template <class R>
R NewObject(const ZuRuntimeRef& runtime)
{
    return R(ZuObjectRef(ZuClassFactory::New(runtime, nullptr, __LINE__, ZU_SRC_FILE)));
}

// A little-endian IEEE single.
double ReadSingle(const unsigned char* p)
{
    uint32_t bits =
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A colour number read as a double (from a file, perhaps): an index of a
// colour definition, kept where a conversion to int is defined.
int ColourIndex(double v)
{
    if (!(v >= 0.0))
        return 0;
    return v < 1000.0 ? int(v) : 1000;
}

// A cap or a join as the interpreter takes it: the nearest of 0, 1 and 2.
int LineStyleIndex(int v)
{
    return v < 0 ? 0 : v > 2 ? 2 : v;
}

// Whether the interpreter may read the two points as one: it reads the
// numbers written with six decimals into single floats, and compares the
// current point after taking it to the device and back. Points closer than a
// few single-float steps (and the rounding of the text) count as one.
bool SameAsWritten(const DPoint& a, const DPoint& b)
{
    const auto near = [](double u, double v) {
        const double m = Max(std::fabs(u), std::fabs(v));
        return std::fabs(u - v) <= 1e-6 + 1e-6 * m;
    };
    return near(a.x, b.x) && near(a.y, b.y);
}

// The largest radius whose arc touches both legs of the corner p0 p1 p2
// within their lengths: the arc's tangent points lie r / tan(a / 2) from
// the corner, a being the angle between the legs. A larger radius would
// draw the arc beyond the legs, outside the shape they bound.
double LargestCornerRadius(const DPoint& p0, const DPoint& p1, const DPoint& p2)
{
    const double ux = p0.x - p1.x, uy = p0.y - p1.y;
    const double vx = p2.x - p1.x, vy = p2.y - p1.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // tan(a / 2) = sin a / (1 + cos a); legs in one line have no bound.
    const double below = lu * lv + (ux * vx + uy * vy);
    if (!(below > 0.0))
        return std::numeric_limits<double>::infinity();
    return Min(lu, lv) * std::fabs(ux * vy - uy * vx) / below;
}

// An angle as the text writes it: the interpreter reads six decimals.
double AsWritten(double degrees)
{
    return std::fabs(degrees) < 1e9 ? std::nearbyint(degrees * 1e6) / 1e6 : degrees;
}

// The turn, in degrees, the interpreter draws for a1 a2 "arc" as written,
// whole turns beyond the first left out: an end before the start is
// turned on by whole turns until it is no longer before it.
double DrawnTurn(double a1, double a2)
{
    double turn = AsWritten(AsWritten(a2) - AsWritten(a1));
    if (turn >= 360.0)
        return 360.0;
    if (turn < 0.0) {
        turn = std::fmod(turn, 360.0);
        if (turn < 0.0)
            turn += 360.0;
    }
    // An end infinitely far before the start: a whole turn.
    return std::isfinite(turn) ? turn : 360.0;
}

// The angles, in degrees, of the arc the interpreter draws for a1 a2 "arc",
// but of one turn at most. It draws every turn of the sweep, and turns an
// end before the start on by whole turns one at a time: a file's angle of
// thousands of turns cost it millions of curves. Angles it draws at once,
// as written, stay as they are; others start at the same place, a1 within
// a turn, and turn as far as the written ones would: a sweep a whole turn
// back within the text's rounding draws nothing, as it always did.
void OneTurnAtMost(double& a1, double& a2)
{
    const double sweep = AsWritten(AsWritten(a2) - AsWritten(a1));
    if (std::fabs(AsWritten(a1)) <= 360.0 && sweep >= -360.0 && sweep <= 360.0)
        return;
    const double turn = DrawnTurn(a1, a2);
    a1 = std::fmod(a1, 360.0);
    a2 = a1 + turn;
}

// The length of the arc of the ellipse of radii (rx, ry) from a1 over
// turn degrees, as the interpreter draws it (a circle of radius rx in a
// space scaled by ry / rx): the sum of short chords along it.
double EllipseArcLength(double rx, double ry, double a1, double turn)
{
    const int pieces = 64;
    const double from = a1 * 0.017453292519943295;
    const double by = turn * 0.017453292519943295 / pieces;
    double length = 0.0;
    double x = rx * std::cos(from), y = ry * std::sin(from);
    for (int i = 1; i <= pieces; i++) {
        const double nx = rx * std::cos(from + by * i), ny = ry * std::sin(from + by * i);
        length += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
    }
    return length;
}

// The length of a Bezier segment: the sum of short chords along it.
double CurveLength(const DPoint& p0, const DPoint& p1, const DPoint& p2, const DPoint& p3)
{
    const int pieces = 32;
    double length = 0.0;
    DPoint at = p0;
    for (int i = 1; i <= pieces; i++) {
        const DPoint next = BezierPoint(p0, p1, p2, p3, double(i) / pieces);
        length += Distance(at, next);
        at = next;
    }
    return length;
}

// The length of a corner p0 p1 p2 rounded by r as "arct" draws it: the
// legs shortened to where the arc touches them, and the arc.
double RoundCornerLength(const DPoint& p0, const DPoint& p1, const DPoint& p2, double r)
{
    const double lu = Distance(p0, p1), lv = Distance(p1, p2);
    const double ux = p0.x - p1.x, uy = p0.y - p1.y;
    const double vx = p2.x - p1.x, vy = p2.y - p1.y;
    const double cosine = (ux * vx + uy * vy) / (lu * lv);
    const double a = std::acos(Max(-1.0, Min(1.0, cosine)));
    const double t = std::tan(a / 2);
    if (!(t > 0.0) || !(r > 0.0))
        return lu + lv;
    const double radius = Min(r, LargestCornerRadius(p0, p1, p2));
    const double touch = radius / t;
    if (!(touch <= Min(lu, lv)))
        return lu + lv;
    return lu + lv - 2 * touch + radius * (3.141592653589793 - a);
}

bool SameTransform(const CGraTransform& a, const CGraTransform& b)
{
    return a.dx == b.dx && a.dy == b.dy && a.scale == b.scale && a.angle == b.angle;
}

} // namespace

bool CGraPort::SameColour(const ColourSettings& a, const ColourSettings& b)
{
    if (a.model != b.model || a.transparency != b.transparency)
        return false;
    for (int n = 0; n < 4; n++)
        if (a.components[n] != b.components[n])
            return false;
    return true;
}

CGraPort::CGraPort()
    : length(0), resultCount(0), matrixDirty(true), colourDirty(true), colourSpaceDirty(true),
      penDirty(true), fontDirty(true), pathMode(false), hitTestMode(false), boundsMode(false),
      pathOpen(false), lastX(0.0), lastY(0.0), pathLength(0.0), pathRefused(false), nameCounter(1),
      metricsCounter(1), piecesSent(false), pieceFailed(false), deferred(false), fedLength(-1)
{
    std::memset(fontNameTable, 0, sizeof fontNameTable);
    for (MetricsRecord*& record : metricsTable)
        record = nullptr;
    buffer[0] = '\0';
    std::memset(results, 0, sizeof results);
    InitTransform(transform);
    emittedTransform = transform;
    std::memset(&emittedPen, 0, sizeof emittedPen);
    std::memset(&emittedColour, 0, sizeof emittedColour);
    strokeColour.Set(NewObject<CColorDefRef>(CColorDefRef::RetRuntime()));
    fillColour.Set(NewObject<CColorDefRef>(CColorDefRef::RetRuntime()));
    pen.Set(NewObject<CPenDefRef>(CPenDefRef::RetRuntime()));
    motif.Set(NewObject<CMotifDefRef>(CMotifDefRef::RetRuntime()));
    font.Set(NewObject<CFontDefRef>(CFontDefRef::RetRuntime()));
    emittedFont = NewObject<CFontDefRef>(CFontDefRef::RetRuntime());
}

CGraPort::~CGraPort()
{
    // No piece of this port's outlives it on the interpreter's queue.
    SettlePieces();
    for (MetricsRecord*& record : metricsTable) {
        delete record;
        record = nullptr;
    }
}

// ---------------------------------------------------------------- target and sending

void CGraPort::SetTarget(const GSContextRef& context)
{
    SettlePieces();
    target = context;
}

bool CGraPort::Flush()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    return SendBuffer();
}

bool CGraPort::InitBinaryMode()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    Put("2 setobjectformat");
    Put("$error /binary true put\n");
    return SendBuffer();
}

void CGraPort::SendPiece()
{
    if (length == 0)
        return;
    if (target.IsValid()) {
        if (!piecesSent)
            target->ClearOutput();
        piecesSent = true;
        // A deferred text reads no answer before its end: the interpreter
        // runs this piece while the next is written.
        if (deferred) {
            target->QueueNextText();
            piecesQueued = true;
        }
        if (!target->ExecuteText(buffer, length))
            pieceFailed = true;
    }
    length = 0;
    ++buffersSent;
    fedLength = -1;
    pathTextStart = -1;
}

void CGraPort::SettlePieces()
{
    if (!piecesQueued)
        return;
    piecesQueued = false;
    if (target.IsValid() && !target->SettleQueued())
        pieceFailed = true;
}

void CGraPort::SetScreenForms(bool on)
{
    if (on && !screenForms) {
        ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
        // The operand stack holds x1 y1 x2 y2: the corners the plain text
        // writes in turn are (x1 y1) (x1 y2) (x2 y2) (x2 y1) (x1 y1).
        Put("userdict /.zR {3 index 3 index moveto 3 index 1 index lineto 1 index 1 index "
            "lineto 1 index 3 index lineto pop pop lineto closepath} bind put");
        Put("userdict /.zF {gsave eofill grestore} bind put");
        // A rectangle's path winds once around what it holds (or nowhere,
        // flat): both fill rules paint the same pixels, and the nonzero
        // one costs the interpreter less.
        Put("userdict /.zG {gsave fill grestore} bind put");
    }
    screenForms = on;
    pathTextStart = -1;
}

void CGraPort::SetDeferred(bool on)
{
    deferred = on;
    if (!on)
        SettlePieces();
}

bool CGraPort::EndOperation()
{
    if (!deferred)
        return SendBuffer();
    // The line feed that ends a send is kept in its place, so that the
    // interpreter gets the same text as when each operation is sent. The
    // appenders leave the length below the limit: the line feed fits.
    if (length > 0) {
        buffer[length++] = '\n';
        fedLength = length;
        if (length >= BUFFER_LIMIT - 1)
            SendPiece();
    }
    return true;
}

bool CGraPort::SendBuffer()
{
    SettlePieces();
    // Queued measures have answered into the interpreter's output buffer:
    // it is emptied into the answer.
    if (!queuedBounds.empty()) {
        CloseBoundsChunk();
        Put("flush");
    }
    if (length == 0 && !piecesSent)
        return true;
    const bool pieces_failed = pieceFailed;
    const bool pieces_sent = piecesSent;
    piecesSent = pieceFailed = false;
    pathTextStart = -1;
    if (target.IsInvalid()) {
        length = 0;
        ++buffersSent;
        fedLength = -1;
        int own = 0, ownEnd = 0;
        AnswerQueuedBounds(nullptr, 0, true, own, ownEnd);
        return true;
    }
    if (!pieces_sent)
        target->ClearOutput();
    bool ran = !pieces_failed;
    if (length > 0) {
        // The text goes with its length, so that a zero byte inside a string
        // does not end it early. Text that ends with a deferred operation
        // has its line feed already.
        const int32_t sent = length == fedLength ? length : length + 1;
        buffer[length] = '\n';
        buffer[sent] = '\0';
        if (!target->ExecuteText(buffer, sent))
            ran = false;
    }
    int n = target->GetOutputLength();
    unsigned char* answer = nullptr;
    if (n > 0) {
        answer = static_cast<unsigned char*>(
            Zuvi_temp_zone->Alloc(unsigned(n) + 1, "Card8", __LINE__, ZU_SRC_FILE));
        if (!answer || !target->ReadOutput(reinterpret_cast<char*>(answer), n + 1)) {
            target->ClearOutput();
            n = 0;
        } else {
            answer[n] = 0;
        }
    }
    int own = 0, ownEnd = n;
    if (!queuedBounds.empty())
        AnswerQueuedBounds(answer, n, !ran, own, ownEnd);
    AnswerKind kind = ANSWER_EMPTY;
    if (ownEnd > own)
        kind = ReadAnswer(answer + own, ownEnd - own);
    else
        resultCount = 0;
    bool ok = true;
    if (kind == ANSWER_ERROR || !ran) {
        // The trace keeps to the debug output's line length.
        buffer[length] = '\0';
        Zuvi_Trace("Error=%.900s", buffer);
        Zuvi_Trace("%.900s", answer ? reinterpret_cast<const char*>(answer) : "");
        target->ExecuteText("clear\n", 0);
        target->ClearOutput();
        // Answers of a failed send are not values of this one.
        resultCount = 0;
        ok = false;
    }
    if (answer)
        ZuMemZone::FreeAnyZone(answer, __LINE__, ZU_SRC_FILE);
    length = 0;
    ++buffersSent;
    fedLength = -1;
    return ok;
}

namespace {

uint32_t ReadLow16(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t ReadLow32(const unsigned char* p)
{
    return ReadLow16(p) | ReadLow16(p + 2) << 16;
}

// The length of the binary object sequence at p (its header included), 0
// when no whole sequence starts there.
int SequenceLength(const unsigned char* answer, int n, int p)
{
    if (p + 4 > n || answer[p] != kBinarySequence)
        return 0;
    uint32_t length = ReadLow16(answer + p + 2);
    if (answer[p + 1] == 0) {
        if (p + 8 > n)
            return 0;
        length = ReadLow32(answer + p + 4);
    }
    if (length < 4 || length > uint32_t(n - p))
        return 0;
    return int(length);
}

} // namespace

void CGraPort::AnswerQueuedBounds(const unsigned char* answer, int n, bool failed, int& own,
                                  int& ownEnd)
{
    // Taken first: a done that measured again would queue into a new list.
    std::vector<BoundsDone> waiting;
    waiting.swap(queuedBounds);
    std::vector<int> chunks;
    chunks.swap(closedChunks);
    openChunk = 0;
    own = 0;
    ownEnd = answer ? n : 0;
    size_t next = 0;
    const DRect none{0.0, 0.0, 0.0, 0.0};
    // One chunk: an array of one sequence holding, for each measure in
    // turn, "false" (no box) or its corners llx lly urx ury.
    const auto answerChunk = [&](int p, int count) {
        const int length = SequenceLength(answer, n, p);
        if (length < 12 || answer[p + 1] != 1 || (answer[p + 4] & 0x7F) != kTypeArray)
            return false;
        const uint32_t elements = ReadLow16(answer + p + 6);
        const uint32_t offset = ReadLow32(answer + p + 8);
        if (offset > uint32_t(length) || uint32_t(length) - offset < 4 + 8 * elements)
            return false;
        const unsigned char* e = answer + p + 4 + offset;
        // Checked whole before any box is set: a chunk of another shape is
        // no answer of these measures.
        uint32_t k = 0;
        for (int m = 0; m < count; m++) {
            if (k < elements && e[8 * k] == kTypeBoolean)
                k += 1;
            else if (k + 4 <= elements && e[8 * k] == kTypeReal && e[8 * (k + 1)] == kTypeReal &&
                     e[8 * (k + 2)] == kTypeReal && e[8 * (k + 3)] == kTypeReal)
                k += 4;
            else
                return false;
        }
        if (k != elements || next + size_t(count) > waiting.size())
            return false;
        k = 0;
        for (int m = 0; m < count; m++) {
            BoundsDone& done = waiting[next++];
            if (e[8 * k] == kTypeBoolean) {
                k += 1;
                done(false, none);
                continue;
            }
            const DRect box{ReadSingle(e + 8 * k + 4), ReadSingle(e + 8 * (k + 1) + 4),
                            ReadSingle(e + 8 * (k + 2) + 4), ReadSingle(e + 8 * (k + 3) + 4)};
            k += 4;
            done(true, box);
        }
        return true;
    };
    // The chunks closed before the send's own text come first; the last
    // one, closed at the send, comes after the send's own answer.
    if (!failed && answer) {
        int p = 0;
        size_t c = 0;
        for (; c + 1 < chunks.size(); c++) {
            const int length = SequenceLength(answer, n, p);
            if (length == 0 || !answerChunk(p, chunks[c]))
                break;
            p += length;
        }
        own = p;
        if (c + 1 == chunks.size()) {
            int last = -1;
            for (int q = p; q < n;) {
                const int length = SequenceLength(answer, n, q);
                if (length == 0)
                    break;
                last = q;
                q += length;
            }
            if (last >= 0 && last + SequenceLength(answer, n, last) == n &&
                answerChunk(last, chunks[c]))
                ownEnd = last;
        }
    }
    // What was not answered measured nothing.
    while (next < waiting.size())
        waiting[next++](false, none);
}

void CGraPort::CloseBoundsChunk()
{
    if (openChunk == 0)
        return;
    Put("] 0 printobject");
    closedChunks.push_back(openChunk);
    openChunk = 0;
}

CGraPort::AnswerKind CGraPort::ReadAnswer(const unsigned char* answer, int n)
{
    if (!answer || n <= 0) {
        resultCount = 0;
        return ANSWER_EMPTY;
    }
    if (answer[0] == kBinarySequence && n > 4 && answer[4] == kTypeString) {
        ZuListRef names = NewObject<ZuListRef>(ZuListRef::RetRuntime());
        names->SetInsertMode(true);
        fontNames = names;
        for (int p = 0; p + 12 <= n;) {
            if (answer[p + 4] == kTypeString) {
                int size = answer[p + 6];
                if (size >= kFontNameLimit || p + 12 + size > n)
                    break;
                char name[kFontNameLimit];
                std::memcpy(name, answer + p + 12, size_t(size));
                name[size] = '\0';
                names->Insert(ZuStringRef(name));
            }
            int step = answer[p + 2];
            if (step == 0)
                break;
            p += step;
        }
        return ANSWER_FONT_NAMES;
    }
    if (answer[0] == kBinarySequence) {
        // An error report as a binary object sequence is an array.
        if (n > 4 && (answer[4] & 0x7F) == kTypeArray)
            return ANSWER_ERROR;
        if (n % 12 != 0)
            return ANSWER_VALUES;
        int count = n / 12;
        if (count > MAX_RESULTS)
            count = MAX_RESULTS;
        for (int k = 0; k < count; k++) {
            const unsigned char* object = answer + 12 * k;
            double value = 0.0;
            if (object[4] == kTypeReal)
                value = ReadSingle(object + 8);
            else if (object[4] == kTypeBoolean)
                value = static_cast<signed char>(object[8]);
            results[k] = value;
        }
        resultCount = count;
        return ANSWER_VALUES;
    }
    if (n >= 2 && answer[0] == '>' && answer[1] == '>')
        return ANSWER_IGNORED;
    return ANSWER_ERROR;
}

double CGraPort::RetResult(int i) const
{
    return i >= 0 && i < MAX_RESULTS ? results[i] : 0.0;
}

// ---------------------------------------------------------------- isolated drawings

namespace {

// The guard of an isolated drawing. ".zuvi.try" saves the graphics state
// and reads the drawing's text inside "stopped", in a loop that
// ".zuvi.end" leaves; it runs across sends, since the interpreter reads all
// sends as one text. After an error it passes over the rest of the text up
// to ".zuvi.end" by tokens (strings stay strings), running only "gsave"
// and "grestore", so that the states the drawing saved before its error
// go; then it restores the state of before the drawing. A ".zuvi.end"
// outside a guard does nothing. The error is traced on the error output,
// unless the guard is quiet (".zuvi.tryquiet"); either way the guard notes
// it in ".zuvi.guard" /failed, which each guard clears as it starts.
const char kIsolationProcs[] =
    "userdict /.zuvi.try known not { userdict begin\n"
    "/.zuvi.guard 3 dict def .zuvi.guard dup /on false put dup /quiet false put /failed false put\n"
    "/.zuvi.skip { { { currentfile token } stopped { $error /newerror false put exit } if\n"
    "not { exit } if dup type /nametype eq 1 index xcheck and {\n"
    "dup /.zuvi.end eq { pop exit } if dup /gsave eq { pop gsave } {\n"
    "dup /grestore eq { pop grestore } { pop } ifelse } ifelse } { pop } ifelse } loop } bind def\n"
    "/.zuvi.try { .zuvi.guard dup /on true put /failed false put gsave\n"
    "{ { currentfile cvx exec } loop } stopped { .zuvi.guard /failed true put\n"
    ".zuvi.guard /quiet get not { (%stderr) (w) file dup (lumbra: drawing left out, ) writestring\n"
    "dup $error /errorname get 64 string cvs writestring dup ( in ) writestring\n"
    "dup $error /command get 64 string cvs writestring dup (\\n) writestring flushfile } if\n"
    "$error /newerror false put clear cleardictstack .zuvi.skip } if\n"
    "grestore .zuvi.guard dup /on false put /quiet false put } bind def\n"
    "/.zuvi.tryquiet { .zuvi.guard /quiet true put .zuvi.try } bind def\n"
    "/.zuvi.end { .zuvi.guard /on get { exit } if } bind def\n"
    "end } if\n";

} // namespace

void CGraPort::BeginIsolated(bool quiet)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (isolating++ > 0)
        return;
    GSContext* const to =
        target.IsValid() ? static_cast<GSContext*>(target.RetRawObject()) : nullptr;
    if (to != isolationTarget) {
        PutText(kIsolationProcs);
        isolationTarget = to;
    }
    // The matrix and colour space go before the guard: every drawing
    // needs them, and written inside they would be written again for each.
    EmitMatrix();
    if (colourSpaceDirty) {
        Put("/DeviceGray");
        Put("setcolorspace");
        rgbWritten = false;
        colourSpaceDirty = false;
        colourDirty = true;
    }
    // The state procedures of the guard before are not relied on: one
    // that failed may have passed over their definitions.
    stateTexts.clear();
    stateTextNext = 0;
    beforeIsolated =
        IsolatedState{emittedTransform, matrixDirty, emittedColour, colourDirty, colourSpaceDirty,
                      emittedPen,       penDirty,    fontDirty,     fontWrites};
    Put(quiet ? ".zuvi.tryquiet" : ".zuvi.try");
    ++guardsWritten;
}

void CGraPort::EndIsolated()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (isolating == 0 || --isolating > 0)
        return;
    Put(".zuvi.end");
    // The guard's "grestore" brings back what was in force before it.
    const IsolatedState& b = beforeIsolated;
    emittedTransform = b.transform;
    matrixDirty = b.matrixDirty;
    emittedColour = b.colour;
    colourDirty = b.colourDirty;
    colourSpaceDirty = b.spaceDirty;
    emittedPen = b.pen;
    penDirty = b.penDirty;
    fontDirty = b.fontDirty || fontWrites != b.fontWrites;
    EndOperation();
}

bool CGraPort::TakeIsolatedFailure()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (isolating > 0 || target.IsInvalid() ||
        static_cast<GSContext*>(target.RetRawObject()) != isolationTarget)
        return false;
    SendBuffer();
    Put(".zuvi.guard /failed get 0 printobject flush");
    return SendBuffer() && resultCount == 1 && results[0] != 0.0;
}

// ---------------------------------------------------------------- appenders

bool CGraPort::AddToken(const char* text)
{
    if (!text)
        return false;
    size_t n = std::strlen(text);
    if (size_t(length) + n + 1 >= size_t(BUFFER_LIMIT))
        return false;
    std::memcpy(buffer + length, text, n);
    buffer[length + int(n)] = ' ';
    length += int(n) + 1;
    return true;
}

bool CGraPort::AddText(const char* text)
{
    if (!text)
        return false;
    size_t n = std::strlen(text);
    if (size_t(length) + n >= size_t(BUFFER_LIMIT))
        return false;
    std::memcpy(buffer + length, text, n);
    length += int(n);
    return true;
}

bool CGraPort::AddBytes(const void* bytes, int n)
{
    if (n < 0 || (n > 0 && !bytes) || n >= BUFFER_LIMIT - length)
        return false;
    if (n > 0)
        std::memcpy(buffer + length, bytes, size_t(n));
    length += n;
    return true;
}

bool CGraPort::AddString(const char* bytes, int n)
{
    if (n < 0 || (n > 0 && !bytes))
        return false;
    long long size = 3; // "(", ")" and the space
    for (int i = 0; i < n; i++) {
        char c = bytes[i];
        size += (c == '(' || c == ')' || c == '\\') ? 2 : 1;
    }
    if (length + size >= BUFFER_LIMIT)
        return false;
    char* out = buffer + length;
    *out++ = '(';
    for (int i = 0; i < n; i++) {
        char c = bytes[i];
        if (c == '(' || c == ')' || c == '\\')
            *out++ = '\\';
        *out++ = c;
    }
    *out++ = ')';
    *out++ = ' ';
    length += int(size);
    return true;
}

bool CGraPort::AddReal(double value)
{
    char text[kNumberRoom];
    return FormatReal(text, sizeof text, value) && AddToken(text);
}

bool CGraPort::AddInt(int32_t value)
{
    char text[16];
    FormatInt(text, sizeof text, value);
    return AddToken(text);
}

bool CGraPort::AddOperator(const char* name)
{
    return AddToken(name);
}

// ---------------------------------------------------------------- emission helpers

void CGraPort::PutTokenInPiece(const char* text, size_t n)
{
    if (length == 0)
        return;
    SendPiece();
    if (n + 1 >= size_t(BUFFER_LIMIT))
        return;
    std::memcpy(buffer + length, text, n);
    buffer[length + int(n)] = ' ';
    length += int(n) + 1;
}

void CGraPort::PutText(const char* text)
{
    if (!AddText(text) && length > 0) {
        SendPiece();
        AddText(text);
    }
}

void CGraPort::PutReal(double value)
{
    // Where the short way's longest text and its space fit, the number is
    // written in place; the rest takes the way of any token.
    if (length + kShortNumberRoom + 1 < BUFFER_LIMIT) {
        static_assert(sizeof(NumberText::text) == kShortNumberRoom, "a short number's room");
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (const NumberText& known : numberTexts)
            if (known.bits == bits && known.size > 0) {
                std::memcpy(buffer + length, known.text, sizeof known.text);
                buffer[length + known.size] = ' ';
                length += known.size + 1;
                return;
            }
        const int n = FormatShortReal(buffer + length, value);
        if (n > 0) {
            NumberText& kept = numberTexts[numberTextNext];
            numberTextNext = (numberTextNext + 1) % kNumberTexts;
            kept.bits = bits;
            kept.size = n;
            std::memcpy(kept.text, buffer + length, sizeof kept.text);
            buffer[length + n] = ' ';
            length += n + 1;
            return;
        }
    }
    char text[kNumberRoom];
    const int n = FormatRealText(text, sizeof text, value);
    if (n >= 0)
        PutToken(text, n);
}

void CGraPort::PutInt(int32_t value)
{
    char text[16];
    FormatInt(text, sizeof text, value);
    Put(text);
}

void CGraPort::PutPoint(const DPoint& p)
{
    PutReal(p.x);
    PutReal(p.y);
}

// ---------------------------------------------------------------- state setters

void CGraPort::SetPenColor(const CColorDefRef& colour)
{
    if (!coloursKept)
        strokeColour.Set(colour);
}

void CGraPort::SetFillColor(const CColorDefRef& colour)
{
    if (!coloursKept)
        fillColour.Set(colour);
}

namespace {

// A definition of the colour's current value at each of its indexes;
// empty for an empty one.
CColorDefRef Flattened(const CColorDefRef& colour)
{
    if (colour.IsInvalid())
        return colour;
    const CColorDefRef flat = NewObject<CColorDefRef>(CColorDefRef::RetRuntime());
    double value[5];
    for (int n = 0; n < 5; n++)
        colour->GetComponent(n, value[n]);
    const int model = colour->GetValue();
    flat->SetCount(CDef::MAX_VALUES);
    for (int i = 0; i < CDef::MAX_VALUES; i++) {
        flat->SetIndex(i);
        flat->SetValue(model);
        for (int n = 0; n < 5; n++)
            flat->SetComponent(n, value[n]);
    }
    flat->SetIndex(0);
    return flat;
}

} // namespace

void CGraPort::KeepColours(bool on)
{
    if (on == coloursKept)
        return;
    if (on) {
        heldStrokeColour = strokeColour();
        heldFillColour = fillColour();
        strokeColour.Set(Flattened(heldStrokeColour));
        fillColour.Set(Flattened(heldFillColour));
    } else {
        strokeColour.Set(heldStrokeColour);
        fillColour.Set(heldFillColour);
        heldStrokeColour = CColorDefRef();
        heldFillColour = CColorDefRef();
    }
    coloursKept = on;
}

void CGraPort::SetPen(const CPenDefRef& requested)
{
    pen.Set(requested);
}

void CGraPort::SetMotif(const CMotifDefRef& requested)
{
    motif.Set(requested);
}

void CGraPort::SetStrokeBrush(const CPatternDefRef& brush)
{
    strokeBrush.Set(brush);
}

void CGraPort::SetFillBrush(const CPatternDefRef& brush)
{
    fillBrush.Set(brush);
}

void CGraPort::SetStrokePulsar(const CPulsarDefRef& pulsar)
{
    strokePulsar.Set(pulsar);
}

void CGraPort::SetFillPulsar(const CPulsarDefRef& pulsar)
{
    fillPulsar.Set(pulsar);
}

void CGraPort::ClearStrokeExtras()
{
    if (strokeBrush().RetRawObject() != nullptr)
        strokeBrush.Set(CPatternDefRef());
    if (strokePulsar().RetRawObject() != nullptr)
        strokePulsar.Set(CPulsarDefRef());
}

void CGraPort::ClearFillExtras()
{
    if (fillBrush().RetRawObject() != nullptr)
        fillBrush.Set(CPatternDefRef());
    if (fillPulsar().RetRawObject() != nullptr)
        fillPulsar.Set(CPulsarDefRef());
}

void CGraPort::UsePenColor(const CColorDefRef& colour)
{
    if (!coloursKept)
        strokeColour.Use(colour, lending);
}

void CGraPort::UseFillColor(const CColorDefRef& colour)
{
    if (!coloursKept)
        fillColour.Use(colour, lending);
}

void CGraPort::UsePen(const CPenDefRef& requested)
{
    pen.Use(requested, lending);
}

void CGraPort::UseMotif(const CMotifDefRef& requested)
{
    motif.Use(requested, lending);
}

void CGraPort::UseStrokeBrush(const CPatternDefRef& brush)
{
    strokeBrush.Use(brush, lending);
}

void CGraPort::UseFillBrush(const CPatternDefRef& brush)
{
    fillBrush.Use(brush, lending);
}

void CGraPort::UseStrokePulsar(const CPulsarDefRef& pulsar)
{
    strokePulsar.Use(pulsar, lending);
}

void CGraPort::UseFillPulsar(const CPulsarDefRef& pulsar)
{
    fillPulsar.Use(pulsar, lending);
}

void CGraPort::SetLending(bool on)
{
    if (on == lending)
        return;
    lending = on;
    if (on)
        return;
    strokeColour.Settle();
    fillColour.Settle();
    pen.Settle();
    motif.Settle();
    strokeBrush.Settle();
    fillBrush.Settle();
    strokePulsar.Settle();
    fillPulsar.Settle();
    font.Settle();
}

void CGraPort::InitTransform(CGraTransform& out)
{
    out.dx = 0.0;
    out.dy = 0.0;
    out.scale = 1.0;
    out.angle = 0.0;
    matrixDirty = true;
}

bool CGraPort::SetTransform(const CGraTransform& requested)
{
    if (!AllFinite({requested.dx, requested.dy, requested.scale, requested.angle}))
        return false;
    transform = requested;
    return true;
}

void CGraPort::GetTransform(CGraTransform& out) const
{
    out = transform;
}

// ---------------------------------------------------------------- lazy emission

void CGraPort::EmitMatrix()
{
    // A measure's path goes through the measuring matrix (kMeasureScale).
    const CGraTransform wanted =
        boundsMode ? CGraTransform{0.0, 0.0, kMeasureScale, 0.0} : transform;
    if (!matrixDirty && SameTransform(wanted, emittedTransform))
        return;
    Put("initmatrix");
    if (mirrored) {
        Put("[");
        for (double v : mirrorMatrix)
            PutReal(v);
        Put("]");
        Put("concat");
    }
    PutReal(wanted.scale);
    PutReal(wanted.scale);
    Put("scale");
    PutReal(wanted.dx);
    PutReal(wanted.dy);
    Put("translate");
    PutReal(wanted.angle);
    Put("rotate");
    emittedTransform = wanted;
    matrixDirty = false;
}

void CGraPort::WriteColor(const CColorDefRef& colour, bool rgbInForce)
{
    rgbWritten = false;
    CColorDef* c = colour.CheckAndResolve();
    switch (c->GetValue()) {
    case CColorDef::MODEL_RGB: {
        double r, g, b;
        c->GetRGB(r, g, b);
        PutReal(r);
        PutReal(g);
        PutReal(b);
        // In DeviceRGB already, "setrgbcolor" would set the same space
        // again before the colour.
        Put(rgbInForce ? "setcolor" : "setrgbcolor");
        break;
    }
    case CColorDef::MODEL_HSB: {
        double h, s, v;
        c->GetHSB(h, s, v);
        PutReal(h);
        PutReal(s);
        PutReal(v);
        Put("sethsbcolor");
        break;
    }
    case CColorDef::MODEL_CMYK: {
        double cy, m, y, k;
        c->GetCMYK(cy, m, y, k);
        PutReal(cy);
        PutReal(m);
        PutReal(y);
        PutReal(k);
        Put("setcmykcolor");
        break;
    }
    case CColorDef::MODEL_GRAY: {
        double g;
        c->GetGray(g);
        PutReal(g);
        Put("setgray");
        break;
    }
    default:
        break;
    }
}

void CGraPort::EmitColor(const CColorDefRef& colour, int index)
{
    if (colour.IsInvalid())
        return;
    if (colourSpaceDirty) {
        Put("/DeviceGray");
        Put("setcolorspace");
        rgbWritten = false;
        colourSpaceDirty = false;
        colourDirty = true;
    }
    CColorDef* c = colour.CheckAndResolve();
    c->SetIndex(index);
    // Read into a record and compared there: a copy of the whole colour
    // definition for each shape cost more than the text it spares.
    ColourSettings now;
    now.model = c->GetValue();
    for (int n = 0; n < 4; n++)
        c->GetComponent(n, now.components[n]);
    now.transparency = c->GetTransparency();
    if (!colourDirty && SameColour(now, emittedColour))
        return;
    const bool rgbInForce = screenForms && rgbWritten && !colourDirty &&
                            emittedColour.model == CColorDef::MODEL_RGB &&
                            now.model == CColorDef::MODEL_RGB;
    StateKey key{};
    key.kind = rgbInForce ? 2 : 1;
    key.values[0] = double(now.model);
    for (int n = 0; n < 4; n++)
        key.values[1 + n] = now.components[n];
    key.values[5] = now.transparency;
    WriteState(key, [&] { WriteColor(colour, rgbInForce); });
    rgbWritten = now.model == CColorDef::MODEL_RGB;
    emittedColour = now;
    colourDirty = false;
}

bool CGraPort::IsInvisible(const CColorDefRef& colour)
{
    return colour.IsInvalid() || colour->GetTransparency() == 1.0;
}

namespace {

// The pen as the port writes it; a port without a pen strokes with a new
// pen's settings.
struct RequestedPen {
    double width = 0.0;
    int cap = 0;
    int join = 0;
    double limit = 10.0;
    int kind = 40;
    double dash[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double gap[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double offset = 0.0;
};

// The longest dash or gap written: far past any page, well within the
// interpreter's reals.
constexpr double kLongestDash = 1e9;

// The dashes as the interpreter takes them and draws them at a bounded
// cost along a path of length `along`, drawn at `pixels` device pixels a
// unit: a pair counts when both its lengths are above 0 (the pairs after
// the last that counts are left out), a negative length is written as 0,
// a longer one than kLongestDash as that, and the offset is taken within
// the pattern. The pattern is drawn as set where it puts at most
// FEW_DASHES dashes along the path, or where its period is at least
// kFinePixel of a device pixel (an eighth), so that every rhythm the output can show
// is the one set. A finer pattern that would cost more is drawn longer in
// the same proportions, up to that fraction of a pixel: below it a line
// of dashes shows the same at any rhythm. Past MAX_DASHES (a path far
// longer than any page at its resolution) it is drawn longer still, and
// where that would make it longer than kLongestDash, the path is stroked
// whole.
// A measure (`solidMeasure`) of more than FEW_DASHES dashes strokes the
// path whole instead, and the answer is true: the interpreter makes the
// outline of each dash before it takes their box, a path of hundreds of
// bytes a dash (a million dashes, most of a gigabyte and many seconds).
// The undashed stroke holds every dash but for the caps a dash ends with
// inside the path, which reach at most half the pen's width (round) or
// that times the square root of 2 (square) from a point of the path:
// grown by that, its box holds the dashes' (see MeasureReach).
bool FitDashes(RequestedPen& req, double along, double pixels, bool solidMeasure)
{
    int last = -1;
    for (int i = 0; i < 5; i++) {
        req.dash[i] = req.dash[i] > 0.0 ? Min(req.dash[i], kLongestDash) : 0.0;
        req.gap[i] = req.gap[i] > 0.0 ? Min(req.gap[i], kLongestDash) : 0.0;
        if (req.dash[i] > 0.0 && req.gap[i] > 0.0)
            last = i;
    }
    double period = 0.0;
    for (int i = 0; i <= last; i++)
        period += req.dash[i] + req.gap[i];
    if (last >= 0) {
        const double dashes = (last + 1) * (along / period);
        if (solidMeasure && !(dashes <= CGraPort::FEW_DASHES)) {
            for (int i = 0; i < 5; i++)
                req.dash[i] = req.gap[i] = 0.0;
            req.offset = 0.0;
            return true;
        }
        double longer = 1.0;
        if (!(dashes <= CGraPort::FEW_DASHES)) {
            const double seen = period * pixels;
            if (!(seen >= CGraPort::kFinePixel))
                longer = Min(seen > 0.0 ? CGraPort::kFinePixel / seen : HUGE_VAL,
                             dashes / CGraPort::FEW_DASHES);
            if (!(dashes / longer <= CGraPort::MAX_DASHES))
                longer = dashes / CGraPort::MAX_DASHES;
        }
        if (!(longer == 1.0)) {
            if (period * longer <= kLongestDash) {
                for (int i = 0; i <= last; i++) {
                    req.dash[i] *= longer;
                    req.gap[i] *= longer;
                }
                req.offset *= longer;
                period *= longer;
            } else {
                last = -1;
            }
        }
    }
    for (int i = last + 1; i < 5; i++)
        req.dash[i] = req.gap[i] = 0.0;
    if (last < 0) {
        req.offset = 0.0;
        return false;
    }
    double offset = std::fmod(req.offset, period);
    if (offset < 0.0)
        offset += period;
    req.offset = std::isfinite(offset) ? offset : 0.0;
    return false;
}

// How far past the undashed stroke the caps of its dashes reach, from a
// point of the path: half the width for a round cap, its diagonal for a
// square one, nothing for a butt cap (its edge lies across the stroke).
double MeasureReach(const RequestedPen& req)
{
    const double half = Min(std::fabs(req.width), kLongestDash) / 2.0;
    if (!std::isfinite(half))
        return kLongestDash;
    return req.cap == 1 ? half : req.cap == 2 ? half * std::sqrt(2.0) : 0.0;
}

// `box` grown by `by` on each side (a measure's box: see MeasureReach).
DRect GrownBy(const DRect& box, double by)
{
    if (!(by > 0.0))
        return box;
    return DRect{box.x1 - by, box.y1 - by, box.x2 + by, box.y2 + by};
}

} // namespace

void CGraPort::EmitPen()
{
    EmitPenSettings(false, 0.0);
}

void CGraPort::EmitPenWidth(double width)
{
    EmitPenSettings(true, width);
}

void CGraPort::EmitPenSettings(bool widthOverride, double width)
{
    RequestedPen req;
    if (pen().IsValid()) {
        const CPenDef* p = pen().CheckAndResolve();
        req.width = p->GetWidth();
        // The interpreter knows caps and joins 0 to 2 and refuses any other
        // (a file can hold any number): the nearest it takes is drawn.
        req.cap = LineStyleIndex(p->GetCap());
        req.join = LineStyleIndex(p->GetJoin());
        // The interpreter refuses a limit below 1 (a file's NaN is written
        // 0): such a limit is written as the least it takes.
        req.limit = p->GetMiterLimit();
        if (!(req.limit >= 1.0) || !std::isfinite(req.limit))
            req.limit = 1.0;
        req.kind = p->GetValue();
        for (int i = 0; i < 5; i++) {
            req.dash[i] = p->GetDash(i);
            req.gap[i] = p->GetGap(i);
        }
        req.offset = p->GetDashOffset();
    }
    if (widthOverride)
        req.width = width;
    if (FitDashes(req, pathLength, PixelsPerUnit(), boundsMode && dashMeasureBounding))
        measureReach = MeasureReach(req);
    PenSettings& e = emittedPen;
    const bool same = req.width == e.width && req.cap == e.cap && req.join == e.join &&
                      req.limit == e.limit && req.kind == e.kind;
    if (penDirty || !same) {
        if (penDirty || req.width != e.width) {
            PutReal(req.width);
            Put("setlinewidth");
            e.width = req.width;
        }
        if (penDirty || req.cap != e.cap) {
            PutInt(req.cap);
            Put("setlinecap");
            e.cap = req.cap;
        }
        if (penDirty || req.join != e.join) {
            PutInt(req.join);
            Put("setlinejoin");
            e.join = req.join;
        }
        // The limit matters only to miter joins.
        if (penDirty || (req.limit != e.limit && req.join == 0)) {
            PutReal(req.limit);
            Put("setmiterlimit");
            e.limit = req.limit;
        }
        e.kind = req.kind;
    }
    bool same_dash = req.offset == e.offset;
    for (int i = 0; i < 5 && same_dash; i++)
        same_dash = req.dash[i] == e.dash[i] && req.gap[i] == e.gap[i];
    if (!penDirty && same_dash)
        return;
    int last = -1;
    for (int i = 0; i < 5; i++)
        if (req.dash[i] > 0.0 && req.gap[i] > 0.0)
            last = i;
    StateKey key{};
    key.kind = 3;
    if (last >= 0) {
        for (int i = 0; i <= last; i++) {
            key.values[2 * i] = req.dash[i];
            key.values[2 * i + 1] = req.gap[i];
        }
        key.values[10] = req.offset;
        key.kind = 4 + last;
    }
    WriteState(key, [&] {
        if (last < 0) {
            Put("[] 0");
            Put("setdash");
        } else {
            PutText("[");
            for (int i = 0; i <= last; i++) {
                PutReal(req.dash[i]);
                PutReal(req.gap[i]);
            }
            PutText("] ");
            PutReal(req.offset);
            Put("setdash");
        }
    });
    for (int i = 0; i < 5; i++) {
        e.dash[i] = req.dash[i];
        e.gap[i] = req.gap[i];
    }
    e.offset = req.offset;
    penDirty = false;
}

bool CGraPort::IsFancyPen() const
{
    return pen().IsValid() && pen()->GetValue() == 41;
}

void CGraPort::MoveUnlessContinuing(const DPoint& p)
{
    if (pathOpen && p.x == lastX && p.y == lastY)
        return;
    PutPoint(p);
    Put("moveto");
}

void CGraPort::AddToPath(double length)
{
    if (!IsCollecting())
        pathLength = 0.0;
    pathLength += length;
}

double CGraPort::PixelsPerUnit() const
{
    return std::fabs(deviceScale * (boundsMode ? kMeasureScale : transform.scale));
}

bool CGraPort::BeginStroke()
{
    if (IsInvisible(strokeColour()))
        return false;
    EmitMatrix();
    EmitPen();
    EmitColor(strokeColour(), strokeColour()->GetIndex());
    return true;
}

void CGraPort::EndStroke(bool recorded)
{
    // A segment the path object refused would cut the brushes short: the
    // outline is stroked plainly instead.
    if (recorded && IsFancyPen() && path.IsValid() && !pathRefused) {
        Put("newpath");
        DrawFancyStroke(pen(), strokeBrush(), strokePulsar(), strokeColour(), false);
        return;
    }
    Put("stroke");
}

CGraPath* CGraPort::Record()
{
    if (path.IsInvalid())
        path = NewObject<CGraPathRef>(CGraPathRef::RetRuntime());
    // Painting at once strokes this one segment.
    if (!IsCollecting()) {
        path->Clear();
        pathRefused = false;
    }
    return path.CheckAndResolve();
}

// ---------------------------------------------------------------- drawing

bool CGraPort::DrawLine(const DPoint& p1, const DPoint& p2)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({p1.x, p1.y, p2.x, p2.y}))
        return false;
    AddToPath(Distance(p1, p2));
    if (IsFancyPen() && !Record()->AddLine(p1, p2))
        pathRefused = true;
    if (IsCollecting()) {
        // A rectangle's path in screen forms: its corners, while this text
        // follows the path's last right on and starts no second subpath.
        const bool moves = !pathOpen || p1.x != lastX || p1.y != lastY;
        const bool corners =
            pathTextStart >= 0 && pathMode && length == pathTextEnd &&
            (moves ? pathCornerCount == 0 : pathCornerCount > 0 && pathCornerCount < 5);
        // MoveUnlessContinuing, and where the points' text lies.
        int32_t text[2][2];
        int points = 0;
        if (moves) {
            text[points][0] = length;
            PutPoint(p1);
            text[points++][1] = length;
            Put("moveto");
        }
        text[points][0] = length;
        PutPoint(p2);
        text[points++][1] = length;
        Put("lineto");
        // A piece sent meanwhile has left the path's start behind.
        if (corners && pathTextStart >= 0) {
            const DPoint* written[2] = {moves ? &p1 : &p2, &p2};
            for (int k = 0; k < points; ++k) {
                pathCorners[pathCornerCount] = *written[k];
                pathCornerText[pathCornerCount][0] = text[k][0];
                pathCornerText[pathCornerCount++][1] = text[k][1];
            }
        } else {
            pathTextStart = -1;
        }
        pathOpen = true;
        lastX = p2.x;
        lastY = p2.y;
        const bool ended = EndOperation();
        pathTextEnd = length;
        return ended;
    } else if (BeginStroke()) {
        PutPoint(p1);
        Put("moveto");
        PutPoint(p2);
        Put("lineto");
        EndStroke();
    }
    return EndOperation();
}

bool CGraPort::DrawRect(const DPoint& p1, const DPoint& p2, double angle, bool fill, bool stroke)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({p1.x, p1.y, p2.x, p2.y, angle}))
        return false;
    AddToPath(2 * (std::fabs(p2.x - p1.x) + std::fabs(p2.y - p1.y)));
    if (IsCollecting()) {
        // Appended unturned: a turned rectangle in a path takes the path route.
        PutPoint(p1);
        Put("moveto");
        PutReal(p2.x);
        PutReal(p1.y);
        Put("lineto");
        PutPoint(p2);
        Put("lineto");
        PutReal(p1.x);
        PutReal(p2.y);
        Put("lineto");
        PutPoint(p1);
        Put("lineto");
        Put("closepath");
        // After "closepath" the current point is the first corner.
        pathOpen = true;
        lastX = p1.x;
        lastY = p1.y;
        return EndOperation();
    }
    if ((!fill && !stroke) || (p1.x == p2.x && p1.y == p2.y))
        return true;
    EmitMatrix();
    const bool turned = angle != 0.0;
    const PenSettings pen_before = emittedPen;
    const bool pen_dirty_before = penDirty;
    const bool space_dirty_before = colourSpaceDirty;
    double x, y;
    if (turned) {
        Put("gsave");
        PutReal((p1.x + p2.x) / 2);
        PutReal((p1.y + p2.y) / 2);
        Put("translate");
        PutReal(angle);
        Put("rotate");
        x = (p1.x - p2.x) / 2;
        y = (p1.y - p2.y) / 2;
    } else {
        x = p1.x;
        y = p1.y;
    }
    const double w = p2.x - p1.x;
    const double h = p2.y - p1.y;
    if (fill && FillPaint(0)) {
        PutReal(x);
        PutReal(y);
        PutReal(w);
        PutReal(h);
        Put("rectfill");
    }
    if (stroke && !IsInvisible(strokeColour())) {
        EmitPen();
        EmitColor(strokeColour(), strokeColour()->GetIndex());
        PutReal(x);
        PutReal(y);
        PutReal(w);
        PutReal(h);
        Put("rectstroke");
    }
    if (turned) {
        Put("grestore");
        // "grestore" brings back the colour, colour space and pen of before
        // "gsave": what was written inside is no longer in force.
        emittedPen = pen_before;
        penDirty = pen_dirty_before;
        colourSpaceDirty = space_dirty_before;
        colourDirty = true;
    }
    return EndOperation();
}

bool CGraPort::DrawCircle(const DPoint& centre, double r)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({centre.x, centre.y, r}))
        return false;
    AddToPath(kTwoPi * std::fabs(r));
    const DPoint start = {centre.x + r, centre.y};
    bool painting = false;
    if (IsCollecting()) {
        MoveUnlessContinuing(start);
        pathOpen = true;
        lastX = start.x;
        lastY = start.y;
    } else {
        painting = BeginStroke();
        if (painting) {
            PutPoint(start);
            Put("moveto");
        }
    }
    if (IsCollecting() || painting) {
        PutPoint(centre);
        PutReal(r);
        Put("0");
        Put("360");
        Put("arc");
    }
    // Circles are not recorded in the path: they are stroked plainly.
    if (painting)
        EndStroke(false);
    return EndOperation();
}

bool CGraPort::DrawEllipseArc(const DPoint& centre, const DPoint& radii, double a1, double a2,
                              double rotation, int kind)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({centre.x, centre.y, radii.x, radii.y, a1, a2, rotation}))
        return false;
    if (kind == 222) {
        a1 = 0.0;
        a2 = 360.0;
    }
    // Drawn once round at most, whatever the angles stored.
    OneTurnAtMost(a1, a2);
    // A flat ellipse would divide by zero in the scales below.
    if (radii.x == 0.0 || radii.y == 0.0 || a1 == a2)
        return true;
    if (IsCollecting()) {
        const double rx = radii.x;
        const double ry = radii.y;
        // The arc as drawn, the pie's radii and the chord's closing line.
        const auto at = [&](double a) {
            return DPoint{rx * std::cos(a * kRadiansPerDegree),
                          ry * std::sin(a * kRadiansPerDegree)};
        };
        const DPoint o{0.0, 0.0};
        double drawn = EllipseArcLength(rx, ry, a1, DrawnTurn(a1, a2));
        if (kind == 225)
            drawn += Distance(o, at(a1)) + Distance(o, at(a2));
        else if (kind == 224)
            drawn += Distance(at(a1), at(a2));
        AddToPath(drawn);
        // The steps back below undo the arc's matrix but for the rounding of
        // ry / rx and rx / ry, which leaves the matrix a little scaled and
        // skewed, more so after every arc, while the port believes its
        // matrix in force. A measure or a hit test, whose matrix stays from
        // one to the next (a box's never changes), would stroke through a
        // skewed matrix, where the interpreter takes a butt end for up to a
        // pen's width more: there the matrix is put back as it was.
        const bool exact = boundsMode || hitTestMode;
        if (exact)
            Put("matrix currentmatrix");
        PutPoint(centre);
        Put("translate");
        PutReal(rotation);
        Put("rotate");
        Put("1");
        PutReal(ry / rx);
        Put("scale");
        if (kind == 225) {
            Put("0");
            Put("0");
        } else {
            PutReal(rx * std::cos(a1 * kRadiansPerDegree));
            PutReal(rx * std::sin(a1 * kRadiansPerDegree));
        }
        Put("moveto");
        Put("0");
        Put("0");
        PutReal(rx);
        PutReal(a1);
        PutReal(a2);
        Put("arc");
        if (kind == 223) {
            // Ends the subpath where the arc ends, in the arc's own matrix,
            // so that a later "closepath" leaves the arc open: the subpath
            // it closes is that one point, which round ends draw as a dot
            // inside the arc's own round end and nowhere else.
            Put("currentpoint");
            Put("moveto");
        }
        if (exact) {
            Put("setmatrix");
        } else {
            Put("1");
            PutReal(rx / ry);
            Put("scale");
            PutReal(-rotation);
            Put("rotate");
            PutReal(-centre.x);
            PutReal(-centre.y);
            Put("translate");
        }
        pathOpen = true;
        lastX = centre.x;
        lastY = centre.y;
        if (IsFancyPen() && !Record()->AddArc(centre, radii, a1, a2, rotation, kind))
            pathRefused = true;
    }
    return EndOperation();
}

bool CGraPort::DrawCurve(const DPoint& p0, const DPoint& p1, const DPoint& p2, const DPoint& p3)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y}))
        return false;
    AddToPath(CurveLength(p0, p1, p2, p3));
    if (IsFancyPen() && !Record()->AddCurve(p0, p1, p2, p3))
        pathRefused = true;
    bool painting = false;
    if (IsCollecting()) {
        MoveUnlessContinuing(p0);
        pathOpen = true;
        lastX = p3.x;
        lastY = p3.y;
    } else {
        painting = BeginStroke();
        if (painting) {
            PutPoint(p0);
            Put("moveto");
        }
    }
    if (IsCollecting() || painting) {
        PutPoint(p1);
        PutPoint(p2);
        PutPoint(p3);
        Put("curveto");
    }
    if (painting)
        EndStroke();
    return EndOperation();
}

bool CGraPort::DrawRoundCorner(const DPoint& p0, const DPoint& p1, const DPoint& p2, double r)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, r}))
        return false;
    AddToPath(RoundCornerLength(p0, p1, p2, r));
    if (IsFancyPen()) {
        // The corner answers true even when the list had no room for it.
        CGraPath* recorded = Record();
        const int before = recorded->RetCount();
        recorded->AddArcCorner(p0, p1, p2, 0, 0);
        if (recorded->RetCount() == before)
            pathRefused = true;
    }
    bool painting = false;
    if (IsCollecting()) {
        MoveUnlessContinuing(p0);
        pathOpen = true;
        lastX = p2.x;
        lastY = p2.y;
    } else {
        painting = BeginStroke();
        if (painting) {
            PutPoint(p0);
            Put("moveto");
        }
    }
    if (IsCollecting() || painting) {
        if (SameAsWritten(p0, p1) || SameAsWritten(p1, p2)) {
            // A corner of no length has no tangent to round along: the
            // interpreter refuses the arc ("undefinedresult"). The corner
            // is drawn as it is, so that a flat or empty object still draws.
            PutPoint(p1);
            Put("lineto");
        } else {
            PutPoint(p1);
            PutPoint(p2);
            const double largest = LargestCornerRadius(p0, p1, p2);
            PutReal(r > largest ? largest : r);
            Put("arct");
        }
        PutPoint(p2);
        Put("lineto");
    }
    if (painting)
        EndStroke();
    return EndOperation();
}

// ---------------------------------------------------------------- page

void CGraPort::InitGraphics()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    Put("initgraphics");
    matrixDirty = true;
    colourDirty = true;
    colourSpaceDirty = true;
    penDirty = true;
    fontDirty = true;
}

bool CGraPort::ErasePage()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    Put("erasepage");
    return SendBuffer();
}

bool CGraPort::EraseRect(const DPoint& a, const DPoint& b)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({a.x, a.y, b.x, b.y}))
        return false;
    // Inside a save: the colour the port believes set stays set.
    Put("gsave 1 setgray");
    PutPoint(DPoint{std::min(a.x, b.x), std::min(a.y, b.y)});
    PutReal(std::fabs(b.x - a.x));
    PutReal(std::fabs(b.y - a.y));
    Put("rectfill grestore");
    return SendBuffer();
}

void CGraPort::ClipRect(const DPoint& a, const DPoint& b)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({a.x, a.y, b.x, b.y}))
        return;
    // In page points: the transform is written first.
    EmitMatrix();
    PutPoint(DPoint{std::min(a.x, b.x), std::min(a.y, b.y)});
    PutReal(std::fabs(b.x - a.x));
    PutReal(std::fabs(b.y - a.y));
    Put("rectclip");
}

void CGraPort::EndClip()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    Put("initclip");
}

bool CGraPort::ShowPage()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    Put("showpage");
    return SendBuffer();
}

bool CGraPort::SetScreen(const CGraScreen& screen)
{
    if (screen.spot < 0 || screen.spot > 8 || !AllFinite({screen.frequency, screen.angle}))
        return false;
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    PutReal(screen.frequency);
    if (screen.spot == 0) {
        Put(".sethiresscreen");
    } else {
        PutReal(screen.angle * kDegreesPerRadian);
        Put(kSpotFunctions[screen.spot]);
        Put("bind");
        Put("setscreen");
    }
    if (screen.negative) {
        Put("{ 1 exch sub }");
        Put("bind");
        Put("settransfer");
    }
    SetMirror(screen.mirror);
    return SendBuffer();
}

void CGraPort::SetMirror(bool on)
{
    if (!on) {
        matrixDirty = matrixDirty || mirrored;
        mirrored = false;
        return;
    }
    // The page's upright axis in the paper's coordinates: through the
    // page's centre (the transform's origin), turned by its angle t. The
    // reflection about the line through p along (-sin t, cos t) is
    // [-cos 2t, -sin 2t, -sin 2t, cos 2t] with p kept in place. Whole
    // quarter turns take exact entries, so that a page turned onto its
    // paper is mirrored exactly ("rotate" turns by exact degrees).
    const double turns = transform.angle / 90.0;
    double c = 1.0, s = 0.0;
    if (turns == std::round(turns)) {
        c = std::fmod(std::round(turns), 2.0) == 0.0 ? 1.0 : -1.0;
    } else {
        const double t = 2.0 * transform.angle * (std::acos(-1.0) / 180.0);
        c = std::cos(t);
        s = std::sin(t);
    }
    const double px = transform.scale * transform.dx, py = transform.scale * transform.dy;
    // (0.0 - v, not -v: no "-0.000000" where an entry is 0.)
    const double m[6] = {0.0 - c, 0.0 - s, 0.0 - s, c, px + c * px + s * py, py + s * px - c * py};
    std::copy(m, m + 6, mirrorMatrix);
    mirrored = true;
    matrixDirty = true;
}

// ---------------------------------------------------------------- saved state

CGraPort::SavedState CGraPort::SaveState() const
{
    return SavedState{emittedPen, penDirty, colourSpaceDirty};
}

void CGraPort::RestoreState(const SavedState& saved)
{
    // "grestore" brings back the pen and colour space of before "gsave";
    // which colour was in force is no longer known.
    emittedPen = saved.pen;
    penDirty = saved.penDirty;
    colourSpaceDirty = saved.spaceDirty;
    colourDirty = true;
}

// ---------------------------------------------------------------- collection modes

namespace {

// The same number to the bit: the same text, a zero's sign included.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

template <typename Write>
void CGraPort::WriteState(const StateKey& key, const Write& write)
{
    if (!screenForms || isolating == 0) {
        write();
        return;
    }
    // The values that make the text: the same values, the same text.
    const auto same = [&key](const StateKey& e) {
        return e.kind == key.kind && std::memcmp(e.values, key.values, sizeof key.values) == 0;
    };
    size_t k = 0;
    while (k < stateTexts.size() && !same(stateTexts[k].key))
        ++k;
    if (k == stateTexts.size()) {
        // Seen once: written plainly. A full table gives up a setting
        // seen once (a procedure's setting stays: its text still uses it).
        write();
        if (stateTexts.size() < kStateProcs) {
            stateTexts.push_back(StateText{key, false});
            return;
        }
        for (size_t tries = 0; tries < kStateProcs; ++tries) {
            StateText& slot = stateTexts[stateTextNext];
            stateTextNext = (stateTextNext + 1) % kStateProcs;
            if (!slot.defined) {
                slot.key = key;
                return;
            }
        }
        return;
    }
    StateText& entry = stateTexts[k];
    // "/.zs" and the slot's number (kStateProcs has two digits).
    char literal[8] = {'/', '.', 'z', 's'};
    int at = 4;
    if (k >= 10)
        literal[at++] = char('0' + k / 10);
    literal[at++] = char('0' + k % 10);
    literal[at] = '\0';
    const char* const name = literal + 1;
    if (!entry.defined) {
        // The second time: a procedure of the same operands, read once,
        // and the operator itself (a dash's array is built once here, not
        // at each use). A piece sent meanwhile leaves the text as it is.
        const int32_t start = length;
        const uint32_t sent = buffersSent;
        write();
        if (sent != buffersSent || length <= start || buffer[length - 1] != ' ')
            return;
        const char* text = buffer + start;
        const size_t size = size_t(length - start);
        // The operator is the text's last token; the operands come before it.
        size_t op = size - 1;
        while (op > 0 && text[op - 1] != ' ')
            --op;
        if (op == 0)
            return;
        const std::string operands(text, op);
        const std::string opName(text + op, size - op - 1);
        length = start;
        Put("userdict");
        Put(literal);
        Put("[");
        PutText(operands.c_str());
        PutToken(("/" + opName).c_str(), opName.size() + 1);
        Put("load");
        Put("]");
        Put("cvx");
        Put("put");
        entry.defined = true;
    }
    PutToken(name, size_t(at - 1));
}

bool CGraPort::ShortenRectPath()
{
    if (!screenForms || pathTextStart < 0 || pathTextEnd != length || pathCornerCount != 5)
        return false;
    // x1 y1 moveto x1 y2 lineto x2 y2 lineto x2 y1 lineto x1 y1 lineto
    const DPoint* c = pathCorners;
    if (!SameBits(c[1].x, c[0].x) || !SameBits(c[2].y, c[1].y) || !SameBits(c[3].x, c[2].x) ||
        !SameBits(c[3].y, c[0].y) || !SameBits(c[4].x, c[0].x) || !SameBits(c[4].y, c[0].y))
        return false;
    // The first corner's numbers start the path's text and stay; the
    // third's follow them, then the procedure: shorter than the text was.
    const int32_t* first = pathCornerText[0];
    const int32_t* third = pathCornerText[2];
    if (first[0] != pathTextStart || third[0] < first[1])
        return false;
    const int32_t size = third[1] - third[0];
    std::memmove(buffer + first[1], buffer + third[0], size_t(size));
    std::memcpy(buffer + first[1] + size, ".zR ", 4);
    length = first[1] + size + 4;
    if (fedLength > length)
        fedLength = -1;
    return true;
}

void CGraPort::BeginPath()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    pathMode = true;
    hitTestMode = boundsMode = false;
    pathOpen = false;
    lastX = lastY = 0.0;
    pathLength = 0.0;
    EmitMatrix();
    pathTextStart = screenForms ? length : -1;
    pathTextEnd = length;
    pathCornerCount = 0;
    RestartRecording();
}

void CGraPort::RestartRecording()
{
    if (!IsFancyPen())
        return;
    if (path.IsInvalid())
        path = NewObject<CGraPathRef>(CGraPathRef::RetRuntime());
    path->Clear();
    pathRefused = false;
}

bool CGraPort::EndPath(bool fill, bool stroke, bool close)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!pathMode)
        return false;
    pathMode = false;
    bool rectPath = false;
    if (close) {
        rectPath = ShortenRectPath();
        if (!rectPath)
            Put("closepath");
        if (path.IsValid() && IsFancyPen() && !path->Close() && path->RetCount() > 0)
            pathRefused = true;
    }
    pathTextStart = -1;
    if (fill && !FillSpecial()) {
        for (int pass = 0; pass < 2; pass++)
            if (FillPaint(pass)) {
                if (screenForms) {
                    Put(rectPath ? ".zG" : ".zF");
                } else {
                    Put("gsave");
                    Put("eofill");
                    Put("grestore");
                }
            }
    }
    // "stroke" leaves no path behind: the screen's text ends there.
    bool pathLeft = true;
    if (stroke) {
        if (IsFancyPen() && path.IsValid() && !pathRefused) {
            Put("newpath");
            DrawFancyStroke(pen(), strokeBrush(), strokePulsar(), strokeColour(), close);
            path->Clear();
        } else if (!IsInvisible(strokeColour())) {
            EmitPen();
            EmitColor(strokeColour(), strokeColour()->GetIndex());
            Put("stroke");
            pathLeft = !screenForms;
        }
    }
    if (path.IsValid() && IsFancyPen())
        path->Clear();
    pathRefused = false;
    if (pathLeft)
        Put("newpath");
    pathOpen = false;
    return EndOperation();
}

void CGraPort::BeginBounds()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    boundsMode = true;
    pathMode = hitTestMode = false;
    pathOpen = false;
    lastX = lastY = 0.0;
    pathLength = 0.0;
    measureReach = 0.0;
    EmitMatrix();
    // The marks of a fancy pen follow the outline collected from here.
    RestartRecording();
}

bool CGraPort::EndBounds(DRect& out, bool withPen, bool close)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!boundsMode || !pathOpen) {
        boundsMode = false;
        return false;
    }
    if (PutMarksBox(withPen, close)) {
        // Four corners, or "false" for no box: only a box is printed.
        Put("dup type /booleantype eq {pop} {4 {0 printobject} repeat} ifelse");
    } else {
        PutOutlinePen(withPen, close);
        Put("strokepath");
        // An outline that strokes to nothing (a point under a pen of no
        // width) has no box: "pathbbox" would fail, and every error that
        // reaches the binding leaves entries on the interpreter's execution
        // stack until, some hundreds of errors later, each call costs
        // seconds. The failure is caught here and answers nothing.
        Put("{pathbbox} stopped");
        Put("{$error /newerror false put}");
        Put("{0 printobject 0 printobject 0 printobject 0 printobject}");
        Put("ifelse");
    }
    boundsMode = false;
    Put("flush");
    Put("newpath");
    pathOpen = false;
    if (!SendBuffer() || resultCount != 4)
        return false;
    // The interpreter prints the top of its stack first: ury, urx, lly, llx.
    out = GrownBy(DRect{results[3], results[2], results[1], results[0]}, measureReach);
    return true;
}

// The open path as the outline a box is measured of: closed when asked,
// with the pen or no width for the stroke that follows.
void CGraPort::PutOutlinePen(bool withPen, bool close)
{
    if (close)
        Put("closepath");
    if (withPen)
        EmitPen();
    else
        EmitPenWidth(0.0);
}

// The largest coordinate or width a brush's measure writes (a thousand
// kilometres): far past any page, well within the interpreter's reals.
constexpr double kLargestMeasured = 1e9;

bool CGraPort::PutMarksBox(bool withPen, bool close)
{
    // The outline closed as EndPath closes it before its marks.
    if (!withPen || !IsFancyPen() || path.IsInvalid() || strokeBrush().IsInvalid())
        return false;
    if (close && !path->Close() && path->RetCount() > 0)
        pathRefused = true;
    if (pathRefused || path->RetCount() == 0)
        return false;
    // The box grows by each path measured (its "pathbbox" after the
    // procedure given makes it: a stroke's outline, or a fill's flattened
    // path); a path that has none, or fails, adds nothing. The outline's
    // own box comes first: a segment the marks leave out is stroked
    // plainly.
    Put("userdict /.zuvi.box [1e30 1e30 -1e30 -1e30] put");
    Put("userdict /.zuvi.widen {{exec pathbbox} stopped {$error /newerror false put} {"
        ".zuvi.box 3 get 2 copy lt {exch} if pop .zuvi.box exch 3 exch put "
        ".zuvi.box 2 get 2 copy lt {exch} if pop .zuvi.box exch 2 exch put "
        ".zuvi.box 1 get 2 copy gt {exch} if pop .zuvi.box exch 1 exch put "
        ".zuvi.box 0 get 2 copy gt {exch} if pop .zuvi.box exch 0 exch put} ifelse "
        "newpath} put");
    PutOutlinePen(withPen, close);
    Put("{strokepath} .zuvi.widen");
    PutFancyStroke(pen(), strokeBrush(), strokePulsar(), strokeColour(), close, BrushUse::MEASURE);
    path->Clear();
    pathRefused = false;
    Put("newpath");
    Put(".zuvi.box dup 0 get exch 2 get le {.zuvi.box aload pop} {false} ifelse");
    return true;
}

void CGraPort::QueueEndBounds(bool withPen, bool close, BoundsDone done)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!boundsMode || !pathOpen) {
        boundsMode = false;
        done(false, DRect{0.0, 0.0, 0.0, 0.0});
        return;
    }
    // As EndBounds, but the box stays on the stack, and one that cannot be
    // measured leaves "false", so that the answers after it keep their
    // places. The interpreter reads that tail once a chunk, as a
    // procedure each measure names: read at every box, its two procedures
    // were made anew each time, which cost more than the measure.
    if (openChunk == 0)
        Put("userdict /.zuvi.measure {strokepath {pathbbox} stopped "
            "{$error /newerror false put false} if newpath} put [");
    if (!PutMarksBox(withPen, close)) {
        PutOutlinePen(withPen, close);
        Put(".zuvi.measure");
    }
    boundsMode = false;
    pathOpen = false;
    if (measureReach > 0.0)
        done = [done = std::move(done), reach = measureReach](bool ok, const DRect& box) {
            done(ok, GrownBy(box, reach));
        };
    queuedBounds.push_back(std::move(done));
    // A chunk of 1,000 measures prints well within the longest sequence
    // the interpreter writes.
    if (++openChunk == 1000)
        CloseBoundsChunk();
    // The text of the measures goes on in pieces; their answers wait in
    // the interpreter until the send.
    if (length >= BUFFER_LIMIT / 2)
        SendPiece();
}

void CGraPort::BeginQueuedBounds()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!queueing)
        deferredBeforeQueue = deferred;
    queueing = true;
    deferred = true;
}

bool CGraPort::FlushQueuedBounds()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (queueing)
        deferred = deferredBeforeQueue;
    queueing = false;
    return SendBuffer();
}

bool CGraPort::BeginHitTest()
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    hitTestMode = true;
    pathMode = boundsMode = false;
    pathOpen = false;
    lastX = lastY = 0.0;
    pathLength = 0.0;
    EmitMatrix();
    return true;
}

bool CGraPort::EndHitTest(const DPoint& p, double zoom, bool testFill, bool testStroke, bool close)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!hitTestMode)
        return false;
    hitTestMode = false;
    // A point that is no place hits nothing; the path goes all the same.
    if (!AllFinite({p.x, p.y}))
        testFill = testStroke = false;
    bool hit = false;
    if (close)
        Put("closepath");
    if (testFill) {
        PutPoint(p);
        Put("ineofill");
        Put("0 printobject");
        Put("flush");
        hit = SendBuffer() && resultCount == 1 && results[0] == 1.0;
    }
    if (testStroke && !hit) {
        const double w = pen().IsValid() ? pen()->GetWidth() : 0.0;
        // A thin line can be hit within 3 units of the view; a zoom that is
        // no positive number leaves the pen as it is.
        if (zoom > 0.0 && std::isfinite(zoom) && w * zoom < 3.0)
            EmitPenWidth(3.0 / zoom);
        else
            EmitPen();
        PutPoint(p);
        Put("instroke");
        Put("0 printobject");
        Put("flush");
        hit = SendBuffer() && resultCount == 1 && results[0] == 1.0;
    }
    Put("newpath");
    pathOpen = false;
    SendBuffer();
    return hit;
}

// ---------------------------------------------------------------- fills

namespace {
bool HatchingCovers(const CMotifDefRef& motif);
} // namespace

bool CGraPort::FillPaint(int pass)
{
    if (fillColour().IsInvalid())
        return false;
    fillColour()->SetIndex(pass);
    if (IsInvisible(fillColour()))
        return false;
    if (pass == 0) {
        EmitColor(fillColour(), 0);
        return true;
    }
    // Lines as wide as their spacing or wider leave no gap: the area is
    // the lines' colour, painted whole. Tiles of such lines overlap and,
    // anti-aliased, show seams where their edges cross the colour.
    if (HatchingCovers(motif())) {
        EmitColor(fillColour(), 1);
        return true;
    }
    if (!DefinePattern())
        return false;
    Put("Motif0");
    Put("setpattern");
    rgbWritten = false;
    // The colour space is now the pattern's.
    colourSpaceDirty = true;
    return true;
}

bool CGraPort::DefinePattern()
{
    if (motif().IsInvalid())
        return false;
    switch (motif()->GetValue()) {
    case CMotifDef::KIND_HATCHING:
        return DefineHatching();
    case CMotifDef::KIND_SPECIAL:
        return DefineSpecialPattern();
    default:
        return false;
    }
}

namespace {

// The closest lines a hatching draws.
constexpr double kClosestHatching = 0.001;

// The widest line the card lets a hatching have.
constexpr double kWidestCardHatching = 100.0;

// A hatching's line width, spacing and angle as they are drawn: lines
// closer than a thousandth of a point are drawn that close. False when it
// draws no lines.
bool HatchingLines(const CMotifDef* m, double& t, double& s, double& a)
{
    t = m->GetHatchThickness(0);
    s = m->GetHatchSpacing(0);
    a = m->GetHatchAngle(0);
    if (!(s > 0.0) || !std::isfinite(s) || !std::isfinite(t) || !std::isfinite(a))
        return false;
    if (s < kClosestHatching)
        s = kClosestHatching;
    return true;
}

// A hatching whose lines leave no gap: it paints the area in the lines'
// colour.
bool HatchingCovers(const CMotifDefRef& motif)
{
    if (motif.IsInvalid() || motif->GetValue() != CMotifDef::KIND_HATCHING)
        return false;
    double t, s, a;
    return HatchingLines(motif.CheckAndResolve(), t, s, a) && t >= s;
}

// How far a special fill's cell drawn one by one reaches past its step,
// and how far it is sheared: values from a file beyond the card's are held
// within this (the cells walked are bounded besides).
constexpr double kSpecialReach = 100.0;

double HeldWithin(double v, double reach)
{
    return std::isnan(v) ? 0.0 : Max(-reach, Min(reach, v));
}

double HeldSpecial(double v)
{
    return HeldWithin(v, kSpecialReach);
}

// The card's reach of a tiled special fill's cell room, shift and
// perspective.
constexpr double kTileRoom = 2.0;
constexpr double kTileOffset = 0.5;
constexpr double kTilePerspective = 2.0;

} // namespace

bool CGraPort::DefineHatching()
{
    const CMotifDef* m = motif().CheckAndResolve();
    double t, s, a;
    if (!HatchingLines(m, t, s, a))
        return false;
    // The interpreter paints a cell at a time, the cell's box a line's
    // width past its steps: lines as wide as their spacing are painted
    // whole (HatchingCovers), so that the box stays within two steps
    // across the lines.
    if (t > s)
        t = s;
    // A negative angle is taken on by whole turns; one of a turn or more
    // (or within a hundredth of a quarter of one: the cell's steps would
    // be the spacing over the angle's sine, billions of times the
    // spacing), as 0.
    if (a < 0.0)
        a = std::fmod(a, 6.283185307179586) + 6.283185307179586;
    if (a >= kTwoPi || a * 0.6366197723857773 > 3.99)
        a = 0.0;
    const double q = a * 0.6366197723857773;
    double x_step, y_step, dx, dy;
    // Along a line upright or level, the cell's step is 1, or the line's
    // width where that is wider than the card's: a step of 1 beside a box
    // that wide would have the interpreter paint each point as many times
    // over as the width (a million times for a line a million wide).
    const double along = t > kWidestCardHatching ? t : 1.0;
    // The stroke crosses the cell from (-dx, -dy) to (2 dx, 2 dy), or along
    // the other diagonal for a line that falls to the right.
    bool falling = false;
    if (std::fabs(q) < 0.01) {
        x_step = along, y_step = s, dx = along, dy = 0.0;
    } else if (std::fabs(q - 1.0) < 0.01) {
        x_step = s, y_step = along, dx = 0.0, dy = along;
    } else if (std::fabs(q - 2.0) < 0.01) {
        x_step = -along, y_step = s, dx = -along, dy = 0.0;
    } else if (std::fabs(q - 3.0) < 0.01) {
        x_step = s, y_step = -along, dx = 0.0, dy = -along;
    } else {
        const double cot = s * std::tan(1.57079632675 - a);
        const double tan = s * std::tan(a);
        x_step = std::sqrt(s * s + cot * cot);
        y_step = std::sqrt(s * s + tan * tan);
        dx = x_step;
        dy = y_step;
        falling = std::tan(a) < 0.0;
    }
    Put("<<");
    Put("/PaintType 1 /PatternType 1 /TilingType 1 /BBox [");
    PutReal(-t / 2);
    PutReal(-t / 2);
    // Steps of a half or three-quarter turn are negative: the box takes
    // their size, or it would be empty.
    PutReal(std::fabs(x_step) + t / 2);
    PutReal(std::fabs(y_step) + t / 2);
    Put("] /XStep");
    PutReal(x_step);
    Put("/YStep");
    PutReal(y_step);
    Put("/PaintProc {");
    Put("pop");
    fillColour()->SetIndex(1);
    WriteColor(fillColour());
    Put("[] 0");
    Put("setdash");
    PutReal(t);
    Put("setlinewidth");
    if (falling) {
        PutReal(0.0 - x_step);
        PutReal(2 * y_step);
        Put("moveto");
        PutReal(2 * x_step);
        PutReal(0.0 - y_step);
        Put("lineto");
    } else {
        PutReal(0.0 - dx);
        PutReal(0.0 - dy);
        Put("moveto");
        PutReal(2 * dx);
        PutReal(2 * dy);
        Put("lineto");
    }
    Put("stroke");
    Put("}");
    Put(">>");
    Put("[1");
    Put("0");
    Put("0");
    Put("1 0 0]");
    Put("makepattern");
    Put("/Motif0");
    Put("exch");
    Put("def");
    return true;
}

namespace {

// Steps of a special fill: below 0.1, or no number, count as 0.1; above
// the card's 100 (from a file), as 100: the interpreter paints a cell
// whole.
double FillStep(double step)
{
    return step >= 0.1 && std::isfinite(step) ? Min(step, kSpecialReach) : 0.1;
}

} // namespace

bool CGraPort::DefineSpecialPattern()
{
    if (fillBrush().IsInvalid())
        return false;
    const CMotifDef* m = motif().CheckAndResolve();
    const double step_x = FillStep(m->GetStepX());
    const double step_y = FillStep(m->GetStepY());
    // The interpreter paints the tile whole, its box sheared, at the
    // device's resolution: the cell's room and shears are held within the
    // card's reach, or a file's far values would make it millions of
    // pixels a side.
    const double w = step_x * HeldWithin(m->GetOccupiedWidth(), kTileRoom);
    const double h = step_y * HeldWithin(m->GetOccupiedHeight(), kTileRoom);
    const double offset_x = HeldWithin(m->GetOffsetX(), kTileOffset);
    const double offset_y = HeldWithin(m->GetOffsetY(), kTileOffset);
    const double perspective_x = HeldWithin(m->GetPerspectiveX(), kTilePerspective);
    const double perspective_y = HeldWithin(m->GetPerspectiveY(), kTilePerspective);
    // A cell of no size has nothing to tile.
    if (!(std::fabs(w) > 0.0) || !(std::fabs(h) > 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return false;
    const double bw = 0.72 * std::fabs(w);
    const double bh = 0.72 * std::fabs(h);
    Put("<<");
    Put("/PaintType 1 /PatternType 1 /TilingType 3 /BBox [");
    PutReal(-bw);
    PutReal(-bh);
    PutReal(bw);
    PutReal(bh);
    Put("] /XStep");
    PutReal(step_x);
    Put("/YStep");
    PutReal(step_y);
    Put("/PaintProc {");
    Put("pop");
    Put("[1");
    PutReal(0.0 - offset_y);
    PutReal(0.0 - offset_x);
    Put("1 0 0]");
    Put("concat");
    if (m->GetMotifAngle() != 0.0) {
        PutReal(m->GetMotifAngle() * kDegreesPerRadian);
        Put("rotate");
    }
    ChangeRecord scale = {};
    scale.kind = 2;
    scale.a = DPoint{0.0, 0.0};
    scale.c = DPoint{w, h};
    DrawBrush(fillBrush(), fillColour(), scale, m->GetVariation(), 1);
    Put("}");
    Put(">>");
    Put("[1");
    PutReal(perspective_y + offset_y);
    PutReal(perspective_x + offset_x);
    Put("1 0 0]");
    const bool moved = m->GetOriginX() != 0.0 || m->GetOriginY() != 0.0;
    const bool turned = m->GetGlobalAngle() != 0.0;
    if (moved) {
        PutReal(m->GetOriginX());
        PutReal(m->GetOriginY());
        Put("translate");
    }
    if (turned) {
        PutReal(m->GetGlobalAngle() * kDegreesPerRadian);
        Put("rotate");
    }
    Put("makepattern");
    if (turned) {
        PutReal(0.0 - m->GetGlobalAngle() * kDegreesPerRadian);
        Put("rotate");
    }
    if (moved) {
        PutReal(0.0 - m->GetOriginX());
        PutReal(0.0 - m->GetOriginY());
        Put("translate");
    }
    Put("/Motif0");
    Put("exch");
    Put("def");
    return true;
}

bool CGraPort::AskPathBox(DRect& box)
{
    // A path the interpreter has no box for (none, or under a matrix it
    // cannot invert) answers one "false", its "gsave" taken back at once.
    Put("gsave");
    Put("{pathbbox} stopped");
    Put("{$error /newerror false put grestore false 0 printobject}");
    Put("{0 printobject 0 printobject 0 printobject 0 printobject}");
    Put("ifelse");
    Put("flush");
    const bool ran = SendBuffer();
    if (!ran || resultCount != 4) {
        // A send the interpreter failed stopped at its error, before the
        // "gsave" (nothing after it fails): a "grestore" then would take a
        // state saved by others, at the outermost level the one of the
        // display device at its first size. Where the error was caught
        // inside the text (an isolated drawing) and nothing answered, the
        // guard passed over the text running its "gsave", which the
        // "grestore" matches.
        if (ran && resultCount == 0)
            Put("grestore");
        return false;
    }
    box = DRect{results[3], results[2], results[1], results[0]};
    return true;
}

bool CGraPort::FillSpecial()
{
    if (motif().IsInvalid() || fillColour().IsInvalid())
        return false;
    const int kind = motif()->GetValue();
    const bool cells = kind == CMotifDef::KIND_SPECIAL && fillPulsar().IsValid() &&
                       fillPulsar()->GetValue() != CPulsarDef::CONSTANT;
    if (!cells && kind != CMotifDef::KIND_GRADIENT)
        return false;
    // An empty path (an ellipse of no radius) has no box to ask for: the
    // interpreter would refuse "pathbbox". There is nothing to fill.
    if (!pathOpen)
        return true;
    return cells ? FillCells() : FillGradient();
}

bool CGraPort::FillCells()
{
    const CMotifDef* m = motif().CheckAndResolve();
    CPulsarDef* pulsar = fillPulsar().CheckAndResolve();
    const SavedState saved = SaveState();
    DRect box;
    if (!AskPathBox(box))
        return false;
    const double w = box.x2 - box.x1;
    const double h = box.y2 - box.y1;
    if (w == 0.0 || h == 0.0) {
        Put("grestore");
        return false;
    }
    const double step_x = FillStep(m->GetStepX());
    const double step_y = FillStep(m->GetStepY());
    const DPoint c = {(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
    const double global = m->GetGlobalAngle();
    const DPoint corners[4] = {
        {box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
    double big_x = -HUGE_VAL, big_y = -HUGE_VAL;
    for (const DPoint& corner : corners) {
        const DPoint turned = RotatePoint(corner, c, -global);
        big_x = Max(big_x, turned.x - c.x);
        big_y = Max(big_y, turned.y - c.y);
    }
    const double offset_x = HeldSpecial(m->GetOffsetX());
    const double offset_y = HeldSpecial(m->GetOffsetY());
    const double perspective_x = HeldSpecial(m->GetPerspectiveX());
    const double perspective_y = HeldSpecial(m->GetPerspectiveY());
    const double occupied_w = HeldSpecial(m->GetOccupiedWidth());
    const double occupied_h = HeldSpecial(m->GetOccupiedHeight());
    const double x2 = big_x + (std::fabs(perspective_x) + std::fabs(offset_x)) * big_y;
    const double y2 = big_y + (std::fabs(perspective_y) + std::fabs(offset_y)) * x2;
    Put("clip");
    Put("newpath");
    fillColour()->SetIndex(0);
    if (!IsInvisible(fillColour())) {
        EmitColor(fillColour(), 0);
        PutReal(box.x1);
        PutReal(box.y1);
        PutReal(w);
        PutReal(h);
        Put("rectfill");
    }
    // The grid walked covers the area widened by the shear, which values
    // from a file can make far larger than the box: both are bounded.
    const double rows_d = std::floor(2 * y2 / step_y + 3.5);
    const double columns_d = std::floor(2 * x2 / step_x + 3.5);
    const double cells = (h / step_y) * (w / step_x);
    const bool dense = !(cells <= MAX_FILL_CELLS) || !(rows_d * columns_d <= MAX_WALKED_CELLS);
    if (!dense) {
        const int rows = int(rows_d);
        const int columns = int(columns_d);
        PutReal(m->GetOriginX() + c.x);
        PutReal(m->GetOriginY() + c.y);
        Put("translate");
        PutReal(global * kDegreesPerRadian);
        Put("rotate");
        Put("[1");
        PutReal(perspective_y + offset_y);
        PutReal(perspective_x + offset_x);
        Put("1 0 0]");
        Put("concat");
        for (int i = 0; i < 4; i++)
            pulsar->SetBaseValues(i, 0.0, -1.0, 0.0, 1.0);
        pulsar->SetBaseValues(4, m->GetMotifAngle(), -3.14159265359, 0.0, 3.14159265359);
        pulsar->SetBaseValues(5, m->GetVariation(), 0.0, 0.5, 1.0);
        pulsar->NewRandomSeed();
        pulsar->SetAxis(0);
        pulsar->BeginPath(rows - 3, true);
        const DMatrix shear = {1.0, -offset_y, -offset_x, 1.0, 0.0, 0.0};
        double y = c.y - y2 - step_y;
        for (int row = 0; row < rows; row++, y += step_y) {
            pulsar->SetAxis(1);
            pulsar->BeginPath(columns - 3, true);
            double x = c.x - x2 - step_x;
            for (int column = 0; column < columns; column++, x += step_x) {
                double var[6];
                for (int i = 0; i < 6; i++)
                    var[i] = pulsar->GetCombinedVariation(i);
                DMatrix placed = MatrixScale(step_x * occupied_w * (var[0] + 1),
                                             step_y * occupied_h * (var[1] + 1));
                placed = MatrixMultiply(placed, MatrixRotate(var[4]));
                placed = MatrixMultiply(placed, shear);
                placed = MatrixMultiply(
                    placed, MatrixTranslate(x - c.x + step_x * var[2], y - c.y + step_y * var[3]));
                ChangeRecord record = {};
                record.kind = 7;
                record.a = DPoint{placed.a, placed.b};
                record.b = DPoint{placed.c, placed.d};
                record.c = DPoint{placed.e, placed.f};
                DrawBrush(fillBrush(), fillColour(), record, var[5], 1);
                EndOperation();
                if (column >= 1 && column < columns - 2) {
                    pulsar->SetAxis(1);
                    pulsar->NextStep();
                }
            }
            if (row >= 1 && row < rows - 2) {
                pulsar->SetAxis(0);
                pulsar->NextStep();
            }
        }
    } else {
        // The mark of a motif too dense to draw, solid: the dashes in force
        // were fitted to another path.
        fillColour()->SetIndex(1);
        WriteColor(fillColour());
        Put("[] 0");
        Put("setdash");
        PutReal(5.0);
        Put("setlinewidth");
        PutReal(box.x1);
        PutReal(box.y1);
        Put("moveto");
        PutReal(box.x2);
        PutReal(box.y2);
        Put("lineto");
        Put("stroke");
        PutReal(box.x1);
        PutReal(box.y2);
        Put("moveto");
        PutReal(box.x2);
        PutReal(box.y1);
        Put("lineto");
        Put("stroke");
    }
    Put("initclip");
    Put("grestore");
    RestoreState(saved);
    return true;
}

namespace {

// The exponent of a sub-function: 0.5 .. 10 for parameters -1 .. 1. A
// parameter from a file beyond them is taken at the nearer end: a steeper
// function costs the interpreter more pieces to draw.
double Exponent(double v)
{
    v = std::isnan(v) ? 0.0 : Max(-1.0, Min(1.0, v));
    return v >= 0.0 ? 1.0 + 9.0 * v : 1.0 + 0.5 * v;
}

// The farthest place of a mesh's point from its box's middle, in halves of
// the box: far past the card's reach (-1 .. 1). A file may hold points
// millions of boxes away, which the interpreter refuses to mesh at an
// image's resolution (past the reach of its device coordinates); such a
// point is brought in along its line from the middle, so the edges through
// the box keep their directions within a hundredth.
constexpr double kFarthestMeshPlace = 100.0;

DPoint MeshPlace(double x, double y)
{
    if (std::isnan(x) || std::isnan(y))
        return DPoint{0.0, 0.0};
    x = Max(-1e300, Min(1e300, x));
    y = Max(-1e300, Min(1e300, y));
    const double far = std::hypot(x, y);
    if (far <= kFarthestMeshPlace)
        return DPoint{x, y};
    return DPoint{x / far * kFarthestMeshPlace, y / far * kFarthestMeshPlace};
}

// A curve mesh's patch: its control points by (u, v) index and the colours
// of its corners (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
struct MeshPatch {
    DPoint p[4][4];
    double rgb[4][3];
};

// The (u, v) index of each of a patch's points in the order the
// interpreter reads them.
constexpr int kPatchOrder[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                    {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};

// The half-boxes a patch's points reach from the box's middle, within which
// it is written as it is: the interpreter divides a patch down to its
// pixels, also where the box clips it away, and a patch a hundred boxes
// wide took it seconds.
constexpr double kNearMesh = 8.0;

// The halvings of one curve mesh's far patches, at most.
constexpr int kMostMeshParts = 1000;

// The farthest of the patch's points from the box's middle, in half-boxes
// either way.
double PatchReach(const MeshPatch& patch)
{
    double reach = 0.0;
    for (const auto& row : patch.p)
        for (const DPoint& q : row)
            reach = Max(reach, Max(std::fabs(q.x), std::fabs(q.y)));
    return reach;
}

// The patch's halves across u (`across_v` false) or v: de Casteljau's
// halving of each row of points, the colours between the corners (the
// interpreter blends them bilinearly over u and v).
void HalvePatch(const MeshPatch& in, bool across_v, MeshPatch& a, MeshPatch& b)
{
    const auto at = [across_v](const MeshPatch& patch, int i, int j) -> const DPoint& {
        return across_v ? patch.p[j][i] : patch.p[i][j];
    };
    const auto put = [across_v](MeshPatch& patch, int i, int j) -> DPoint& {
        return across_v ? patch.p[j][i] : patch.p[i][j];
    };
    for (int j = 0; j < 4; j++) {
        const DPoint p0 = at(in, 0, j), p1 = at(in, 1, j), p2 = at(in, 2, j), p3 = at(in, 3, j);
        const DPoint p01 = InterpolatePoint(p0, p1, 0.5), p12 = InterpolatePoint(p1, p2, 0.5);
        const DPoint p23 = InterpolatePoint(p2, p3, 0.5);
        const DPoint p012 = InterpolatePoint(p01, p12, 0.5);
        const DPoint p123 = InterpolatePoint(p12, p23, 0.5);
        const DPoint mid = InterpolatePoint(p012, p123, 0.5);
        put(a, 0, j) = p0, put(a, 1, j) = p01, put(a, 2, j) = p012, put(a, 3, j) = mid;
        put(b, 0, j) = mid, put(b, 1, j) = p123, put(b, 2, j) = p23, put(b, 3, j) = p3;
    }
    // Corners 0 .. 3 at (0, 0), (0, 1), (1, 1), (1, 0): across u, corner 0
    // pairs with 3 and 1 with 2; across v, 0 with 1 and 3 with 2.
    const int pairs[2][2] = {{0, across_v ? 1 : 3}, {across_v ? 3 : 1, 2}};
    for (int k = 0; k < 3; k++) {
        for (const auto& pr : pairs) {
            const double lo = in.rgb[pr[0]][k], hi = in.rgb[pr[1]][k];
            const double mid = (lo + hi) / 2;
            a.rgb[pr[0]][k] = lo, a.rgb[pr[1]][k] = mid;
            b.rgb[pr[0]][k] = mid, b.rgb[pr[1]][k] = hi;
        }
    }
}

// A radius of a radial gradient: the interpreter refuses one below 0.
double GradientRadius(double r)
{
    return r > 0.0 ? r : 0.0;
}

} // namespace

void CGraPort::WriteRGB(int i)
{
    fillColour()->SetIndex(i);
    double r, g, b;
    fillColour()->GetRGB(r, g, b);
    PutReal(r);
    PutReal(g);
    PutReal(b);
}

void CGraPort::WriteSubFunctions(int n, int firstExponent)
{
    const CMotifDef* m = motif().CheckAndResolve();
    Put("/Function << /FunctionType 3 /Domain [0 1] /Functions [");
    for (int i = 0; i + 1 < n; i++) {
        Put("<< /FunctionType 2 /Domain [0 1] /C0 [");
        WriteRGB(i);
        Put("] /C1 [");
        WriteRGB(i + 1);
        Put("] /N");
        PutReal(Exponent(m->GetGradientPoint(firstExponent + i)));
        Put(">>");
    }
    Put("] /Bounds [");
    // The interpreter takes places in order within 0 .. 1 only; a file may
    // hold others (a count of colours written without their places): each
    // is kept between the one before and 1.
    const int first_bound = firstExponent == 13 ? 3 : 6;
    double least = 0.0;
    for (int i = 0; i < n - 2; i++) {
        const double place = m->GetGradientPoint(first_bound + i);
        least = place >= least ? std::min(place, 1.0) : least;
        PutReal(least);
    }
    Put("] /Encode [");
    for (int i = 0; i + 1 < n; i++)
        Put("0 1");
    Put("] >> /Extend [true true] >>");
}

bool CGraPort::FillGradient()
{
    const CMotifDef* m = motif().CheckAndResolve();
    const int type = m->GetGradientType();
    if (type < CMotifDef::GRADIENT_AXIAL || type > CMotifDef::GRADIENT_CURVES)
        return false;
    const SavedState saved = SaveState();
    DRect box;
    if (!AskPathBox(box))
        return false;
    Put("clip");
    Put("newpath");
    const double w = box.x2 - box.x1;
    const double h = box.y2 - box.y1;
    const DPoint c = {(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
    int n = m->GetColorCount();
    if (n < CMotifDef::MIN_COLORS)
        n = CMotifDef::MIN_COLORS;
    if (n > CMotifDef::MAX_COLORS)
        n = CMotifDef::MAX_COLORS;
    auto map = [&](double x, double y) { return DPoint{c.x + 0.5 * w * x, c.y + 0.5 * h * y}; };
    auto meshPoint = [&](double x, double y) {
        const DPoint p = MeshPlace(x, y);
        return map(p.x, p.y);
    };
    switch (type) {
    case CMotifDef::GRADIENT_AXIAL: {
        const double angle = m->GetGradientPoint(0);
        const DPoint corners[4] = {
            {box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
        double reach = -HUGE_VAL;
        for (const DPoint& corner : corners)
            reach = Max(reach, RotatePoint(corner, c, -angle).x - c.x);
        const DPoint a = {c.x + reach * std::cos(angle), c.y + reach * std::sin(angle)};
        const DPoint b = {2 * c.x - a.x, 2 * c.y - a.y};
        const double from = m->GetGradientPoint(1);
        const double to = m->GetGradientPoint(2);
        Put("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [");
        PutReal(c.x + (b.x - c.x) * from);
        PutReal(c.y + (b.y - c.y) * from);
        PutReal(c.x + (a.x - c.x) * to);
        PutReal(c.y + (a.y - c.y) * to);
        Put("]");
        WriteSubFunctions(n, 13);
        break;
    }
    case CMotifDef::GRADIENT_RADIAL: {
        const double d = std::sqrt(w * w + h * h);
        Put("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [");
        PutPoint(map(m->GetGradientPoint(0), m->GetGradientPoint(1)));
        PutReal(GradientRadius(m->GetGradientPoint(2) * d / 2));
        PutPoint(map(m->GetGradientPoint(3), m->GetGradientPoint(4)));
        PutReal(GradientRadius(m->GetGradientPoint(5) * d / 2));
        Put("]");
        WriteSubFunctions(n, 16);
        break;
    }
    case CMotifDef::GRADIENT_RECT: {
        static const int corners[5][3] = {{1, 2, 2}, {2, 2, 1}, {2, 1, 2}, {2, 3, 4}, {1, 1, 1}};
        int row;
        switch (m->GetMeshFlags() & 0x7FF) {
        case 4:
            row = 0;
            break;
        case 8:
            row = 1;
            break;
        case 16:
            row = 2;
            break;
        case 32:
            row = 3;
            break;
        default:
            row = 4;
            break;
        }
        struct Vertex {
            double flag;
            DPoint at;
            int colour;
        } const vertices[6] = {
            {0.0, meshPoint(m->GetGradientPoint(0), m->GetGradientPoint(1)), 0},
            {0.0, {box.x2, box.y2}, 1},
            {0.0, {box.x1, box.y2}, corners[row][0]},
            {2.0, {box.x1, box.y1}, corners[row][1]},
            {2.0, {box.x2, box.y1}, corners[row][2]},
            {2.0, {box.x2, box.y2}, 1},
        };
        Put("<< /ShadingType 4 /ColorSpace [/DeviceRGB] /DataSource [");
        for (const Vertex& v : vertices) {
            PutReal(v.flag);
            PutPoint(v.at);
            WriteRGB(v.colour);
        }
        Put("] >>");
        break;
    }
    case CMotifDef::GRADIENT_TRIANGLES: {
        int columns, rows;
        m->GetMeshSize(columns, rows);
        Put("<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [");
        auto node = [&](int r, int col) {
            int const k = 4 * (r * columns + col);
            PutReal(0.0);
            PutPoint(meshPoint(m->GetGradientPoint(k), m->GetGradientPoint(k + 1)));
            WriteRGB(ColourIndex(m->GetGradientPoint(k + 3)));
        };
        for (int r = 0; r + 1 < rows; r++)
            for (int col = 0; col + 1 < columns; col++) {
                if (m->GetGradientPoint(4 * (r * columns + col) + 2) == 0.0) {
                    node(r, col), node(r + 1, col), node(r + 1, col + 1);
                    node(r, col), node(r, col + 1), node(r + 1, col + 1);
                } else {
                    node(r, col), node(r, col + 1), node(r + 1, col);
                    node(r + 1, col + 1), node(r, col + 1), node(r + 1, col);
                }
            }
        Put("] >>");
        break;
    }
    case CMotifDef::GRADIENT_CURVES: {
        int columns, rows;
        m->GetMeshSize(columns, rows);
        auto point = [&](int r, int col, int number) {
            int const k = 19 * (r * columns + col) + number;
            PutPoint(meshPoint(m->GetGradientPoint(k), m->GetGradientPoint(k + 1)));
        };
        static const int order[16][3] = {{0, 0, 0},  {0, 0, 4},  {0, 1, 2},  {0, 1, 0},
                                         {0, 1, 6},  {1, 1, 8},  {1, 1, 0},  {1, 1, 2},
                                         {1, 0, 4},  {1, 0, 0},  {1, 0, 8},  {0, 0, 6},
                                         {0, 0, 12}, {0, 1, 10}, {1, 1, 14}, {1, 0, 16}};
        Put("<< /ShadingType 7 /ColorSpace /DeviceRGB /DataSource [");
        // A patch far past the box is written as the parts of it that
        // reach the box, halved until each is near it: what the box shows
        // of it stays, and the interpreter divides no more than that.
        int parts = 0;
        const std::function<void(const MeshPatch&, int)> putNear = [&](const MeshPatch& patch,
                                                                       int depth) {
            double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
            for (const auto& row : patch.p)
                for (const DPoint& q : row) {
                    x1 = Min(x1, q.x), y1 = Min(y1, q.y);
                    x2 = Max(x2, q.x), y2 = Max(y2, q.y);
                }
            // Within its points' hull: a patch whose hull misses the box
            // draws nothing there.
            if (x2 < -1.0 || x1 > 1.0 || y2 < -1.0 || y1 > 1.0)
                return;
            if (PatchReach(patch) > kNearMesh && depth < 12 && parts < kMostMeshParts) {
                parts++;
                MeshPatch a, b, aa, ab, ba, bb;
                HalvePatch(patch, false, a, b);
                HalvePatch(a, true, aa, ab);
                HalvePatch(b, true, ba, bb);
                for (const MeshPatch* half : {&aa, &ab, &ba, &bb})
                    putNear(*half, depth + 1);
                return;
            }
            PutReal(0.0);
            for (const auto& o : kPatchOrder)
                PutPoint(map(patch.p[o[0]][o[1]].x, patch.p[o[0]][o[1]].y));
            for (const auto& rgb : patch.rgb)
                for (const double v : rgb)
                    PutReal(v);
        };
        for (int r = 0; r + 1 < rows; r++)
            for (int col = 0; col + 1 < columns; col++) {
                MeshPatch patch;
                for (int k = 0; k < 16; k++) {
                    const int kk =
                        19 * ((r + order[k][0]) * columns + col + order[k][1]) + order[k][2];
                    patch.p[kPatchOrder[k][0]][kPatchOrder[k][1]] =
                        MeshPlace(m->GetGradientPoint(kk), m->GetGradientPoint(kk + 1));
                }
                if (PatchReach(patch) > kNearMesh) {
                    const int colour_nodes[4][2] = {
                        {r, col}, {r, col + 1}, {r + 1, col + 1}, {r + 1, col}};
                    for (int c = 0; c < 4; c++) {
                        fillColour()->SetIndex(ColourIndex(m->GetGradientPoint(
                            19 * (colour_nodes[c][0] * columns + colour_nodes[c][1]) + 18)));
                        fillColour()->GetRGB(patch.rgb[c][0], patch.rgb[c][1], patch.rgb[c][2]);
                    }
                    putNear(patch, 0);
                    continue;
                }
                PutReal(0.0);
                for (const auto& o : order)
                    point(r + o[0], col + o[1], o[2]);
                const int colour_nodes[4][2] = {
                    {r, col}, {r, col + 1}, {r + 1, col + 1}, {r + 1, col}};
                for (const auto& nd : colour_nodes)
                    WriteRGB(ColourIndex(m->GetGradientPoint(19 * (nd[0] * columns + nd[1]) + 18)));
            }
        Put("] >>");
        break;
    }
    }
    Put("shfill");
    Put("initclip");
    Put("grestore");
    RestoreState(saved);
    return true;
}

// ---------------------------------------------------------------- fonts and text

void CGraPort::SetFont(const CFontDefRef& requested)
{
    font.Set(requested);
}

void CGraPort::UseFont(const CFontDefRef& requested)
{
    font.Use(requested, lending);
}

namespace {

// A name that the interpreter reads back as the same name when written
// after "/": printable, no white space, no delimiter.
bool IsPlainName(const char* name)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
        if (*p <= 32 || *p >= 127)
            return false;
        if (std::strchr("()<>[]{}/%", *p))
            return false;
    }
    return true;
}

} // namespace

void CGraPort::PutFontName(const char* name, const char* suffix)
{
    char text[2 * CDef::NAME_PLACES + 16];
    if (IsPlainName(name)) {
        std::snprintf(text, sizeof text, "/%s%s", name, suffix);
        Put(text);
        return;
    }
    // Data, never code: a string turned into a name.
    std::snprintf(text, sizeof text, "%s%s", name, suffix);
    const int n = int(std::strlen(text));
    if (!AddString(text, n) && length > 0) {
        SendPiece();
        AddString(text, n);
    }
    Put("cvn");
}

void CGraPort::Reencode(const char* name)
{
    for (const FontNameEntry& e : fontNameTable)
        if (e.used && std::strcmp(e.name, name) == 0)
            return;
    // The interpreter takes a name with a leading "%" for a device's file
    // (standard input, a pipe) and refuses it or reads it: looked up
    // without its "%"s, it is the unknown name it is, drawn in the face any
    // unknown name gets. The copy keeps the whole name.
    const char* lookup = name;
    while (*lookup == '%')
        ++lookup;
    PutFontName(lookup, "");
    Put("findfont");
    Put("dup");
    Put("length");
    Put("dict");
    Put("begin");
    Put("{1 index /FID ne {def } {pop pop } ifelse }");
    Put("forall");
    // A text font takes the Latin-1 vector with the hyphen, not the minus,
    // at the place of "-" (the vector's other places as they are), so that
    // a typed hyphen is drawn and read back as one. A symbolic font (its
    // own encoding is not the standard one) keeps its encoding: the Latin-1
    // names are glyphs it does not have.
    Put("Encoding");
    Put("StandardEncoding");
    Put("eq");
    Put("{/Encoding ISOLatin1Encoding dup length array copy dup 45 /hyphen put def }");
    Put("if");
    Put("currentdict");
    Put("end");
    PutFontName(name, "-ISOLatin1");
    Put("exch");
    Put("definefont");
    Put("pop");
    FontNameEntry* slot = nullptr;
    for (FontNameEntry& e : fontNameTable)
        if (!e.used) {
            slot = &e;
            break;
        }
    if (!slot) {
        slot = &fontNameTable[0];
        for (FontNameEntry& e : fontNameTable)
            if (e.stamp < slot->stamp)
                slot = &e;
    }
    slot->used = true;
    std::snprintf(slot->name, sizeof slot->name, "%s", name);
    slot->stamp = nameCounter++;
}

bool CGraPort::SelectFont()
{
    if (font().IsInvalid())
        return false;
    const CFontDef* f = font().CheckAndResolve();
    if (!fontDirty && f->IsEqualCurrent(emittedFont))
        return true;
    const double size = f->GetScale();
    // A matrix without an inverse is never sent: the interpreter's glyph
    // rasteriser fails on it, and after that failure keeps failing on
    // the same face, whatever its size, for the rest of the session.
    if (WrittenAsZero(size) || FontHasNoWidth())
        return false;
    const char* name = f->RetNameText();
    Reencode(name);
    PutFontName(name, "-ISOLatin1");
    const double stretch = f->GetStretch();
    const double slant = f->GetItalic();
    if (stretch == 0.0 && slant == 0.0) {
        PutReal(size);
    } else {
        PutText("[");
        PutReal((stretch + 1) * size);
        PutReal(0.0);
        PutReal(slant * size);
        PutReal(size);
        PutReal(0.0);
        PutReal(0.0);
        PutText("] ");
    }
    Put("selectfont");
    emittedFont->CopyFrom(font());
    ++fontWrites;
    fontDirty = false;
    return true;
}

bool CGraPort::FontHasNoWidth() const
{
    if (font().IsInvalid())
        return false;
    const CFontDef* f = font().CheckAndResolve();
    const double size = f->GetScale();
    return !WrittenAsZero(size) && WrittenAsZero((f->GetStretch() + 1) * size);
}

bool CGraPort::DrawText(const DPoint& p, double angle, const char* text, int n)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (!AllFinite({p.x, p.y, angle}))
        return false;
    if (n == 0)
        return true;
    if (n < 0 || !text)
        return false;
    // Nothing of such a text shows: drawn, not failed.
    if (FontHasNoWidth())
        return true;
    EmitMatrix();
    if (!SelectFont())
        return false;
    if (strokeColour().IsValid())
        EmitColor(strokeColour(), strokeColour()->GetIndex());
    pathOpen = true;
    if (angle == 0.0) {
        PutPoint(p);
        Put("moveto");
    } else {
        Put("gsave");
        PutPoint(p);
        Put("translate");
        PutReal(angle);
        Put("rotate");
        Put("0 0");
        Put("moveto");
    }
    const CFontDef* f = font().CheckAndResolve();
    const double size = f->GetScale();
    // A longer text goes in pieces, each going on from where the last ended.
    bool ok = true;
    for (int at = 0; at < n; at += MAX_TEXT_PIECE) {
        const int piece = n - at < MAX_TEXT_PIECE ? n - at : MAX_TEXT_PIECE;
        if (at > 0 && !EndOperation())
            ok = false;
        PutReal(f->GetWordSpacing() * size);
        Put("0");
        Put("8#040");
        PutReal(f->GetWidth() * size * 0.5);
        Put("0");
        if (!AddString(text + at, piece) && length > 0) {
            SendPiece();
            AddString(text + at, piece);
        }
        Put("awidthshow");
    }
    if (angle != 0.0)
        Put("grestore");
    return EndOperation() && ok;
}

bool CGraPort::TextMetrics(int c, DRect& box, DPoint& advance)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (font().IsInvalid())
        return false;
    // Measured under the port's own scale and angle, whatever the
    // interpreter's state holds: the same font measures the same on every
    // port set the same way, and a port's measures do not depend on what it
    // last did. The translation (the scroll) moves the glyphs only: the
    // character is measured at the origin of the device with none, so
    // that a scroll measures nothing again.
    CGraTransform linear = transform;
    linear.dx = linear.dy = 0.0;
    MetricsRecord* record = nullptr;
    for (MetricsRecord* r : metricsTable)
        if (r && r->mirrored == mirrored && SameTransform(r->transform, linear) &&
            r->font->IsEqualCurrent(font())) {
            record = r;
            break;
        }
    if (!record) {
        int slot = -1;
        for (int i = 0; i < FONT_METRICS && slot < 0; i++)
            if (!metricsTable[i])
                slot = i;
        if (slot < 0) {
            slot = 0;
            for (int i = 1; i < FONT_METRICS; i++)
                if (metricsTable[i]->stamp < metricsTable[slot]->stamp)
                    slot = i;
        }
        if (!metricsTable[slot]) {
            metricsTable[slot] = new MetricsRecord;
            metricsTable[slot]->font = NewObject<CFontDefRef>(CFontDefRef::RetRuntime());
        }
        record = metricsTable[slot];
        record->font->CopyFrom(font());
        record->transform = linear;
        record->mirrored = mirrored;
        std::memset(record->measured, 0, sizeof record->measured);
    }
    record->stamp = metricsCounter++;
    const bool cached = c >= 0 && c <= 255;
    if (cached && record->measured[c]) {
        box = record->box[c];
        advance = record->advance[c];
    } else {
        // The port's own matrix comes back at its next drawing.
        const CGraTransform kept = transform;
        transform = linear;
        EmitMatrix();
        transform = kept;
        if (!SelectFont())
            return false;
        const char one = static_cast<char>(c);
        Put("0 0");
        Put("moveto");
        AddString(&one, 1);
        Put("false");
        Put("charpath");
        Put("pathbbox");
        for (int i = 0; i < 4; i++)
            Put("0 printobject");
        Put("flush");
        Put("newpath");
        pathOpen = false;
        if (!SendBuffer() || resultCount != 4)
            return false;
        const DRect measured = {results[3], results[2], results[1], results[0]};
        AddString(&one, 1);
        Put("stringwidth");
        Put("0 printobject");
        Put("0 printobject");
        Put("flush");
        if (!SendBuffer() || resultCount != 2)
            return false;
        box = measured;
        advance = DPoint{results[1], results[0]};
        if (cached) {
            record->box[c] = box;
            record->advance[c] = advance;
            record->measured[c] = true;
        }
    }
    const CFontDef* f = font().CheckAndResolve();
    const double size = f->GetScale();
    if (c == 32)
        advance.x += f->GetWordSpacing() * size;
    advance.x += f->GetWidth() * size * 0.5;
    return true;
}

bool CGraPort::OutlineMetrics(int c, DRect& box, DPoint& advance)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    if (font().IsInvalid() || FontHasNoWidth())
        return false;
    // At this scale a glyph's fitting to the pixels moves its edges by an
    // eighth of a unit at most.
    const double kOutlineScale = 8.0;
    const CFontDef* f = font().CheckAndResolve();
    const double width = f->GetStretch() + 1.0;
    const double slant = f->GetItalic();
    const bool plain = width == 1.0 && slant == 0.0;
    const CFontDefRef requested = font();
    if (!plain) {
        if (plainFont.IsInvalid())
            plainFont = NewObject<CFontDefRef>(CFontDefRef::RetRuntime());
        plainFont->CopyFrom(requested);
        plainFont->SetStretch(0.0);
        plainFont->SetItalic(0.0);
        font.Set(plainFont);
    }
    const CGraTransform kept = transform;
    transform = CGraTransform{0.0, 0.0, kOutlineScale, 0.0};
    DRect b{0.0, 0.0, 0.0, 0.0};
    DPoint a{0.0, 0.0};
    const bool ok = TextMetrics(c, b, a);
    transform = kept;
    font.Set(requested);
    if (!ok || plain) {
        box = b;
        advance = a;
        return ok;
    }
    // The font's matrix takes a plain glyph's point (x, y) to (width x +
    // slant y, y): the corners of the plain box, so taken, hold the glyph.
    const double xs[4] = {width * b.x1 + slant * b.y1, width * b.x1 + slant * b.y2,
                          width * b.x2 + slant * b.y1, width * b.x2 + slant * b.y2};
    box = DRect{*std::min_element(xs, xs + 4), b.y1, *std::max_element(xs, xs + 4), b.y2};
    // The spacing TextMetrics adds is the same in both fonts; the width
    // of the glyph itself follows the stretch.
    const double size = f->GetScale();
    const double spacing =
        (c == 32 ? f->GetWordSpacing() * size : 0.0) + f->GetWidth() * size * 0.5;
    advance = DPoint{width * (a.x - spacing) + spacing, a.y};
    return true;
}

namespace {

// The faces the interpreter draws, each under one name. A name may load
// another font's file (the font map gives an older name a newer font's
// file) or alias another name: drawn and printed, it is that face, under
// the name the file gives it. ".zuvi.face" takes a name and a depth and
// follows the map's entries for it (aliases to a depth of 8) to the first
// file the interpreter finds, or, outside the map, to the font resource's
// file; the file's "/FontName" (read from its first 8 KB, no font loaded)
// names the face. A TrueType or OpenType file (its face's name is in its
// tables) and an entry of another kind (a procedure) are faces of the name
// that reached them. A name that loads no file (an entry whose file is
// missing, drawn in another face; a font only defined, as the port's
// re-encoded copies) has none, nor has one whose file cannot be read (a
// folder), is no font, or names its face with something other than a
// literal name shorter than the list holds, ended within the bytes read:
// each file is read on its own, closed whatever its bytes, and leaves that
// face out and nothing else. A file the binding found to be no regular
// file (".zuvi.oddfiles": a named pipe or a device, whose opening or
// reading would wait) is not opened at all, and leaves its face out too.
// ".zuvi.offer" keeps, for each face, its own name, or the first name met
// when the face cannot be had by its own; every name is kept with its face
// for the aliases. Where the interpreter lacks what this uses, every name
// is its own face.
const char kFontFaceProcs[] =
    "userdict /.zuvi.offer known not { userdict begin\n"
    "/.zuvi.caught { $error /newerror false put } bind def\n"
    "/.zuvi.named { (/FontName) search\n"
    "{ pop pop mark exch { token } stopped { .zuvi.caught cleartomark pop false }\n"
    "{ { exch length 0 gt 1 index type /nametype eq and 1 index xcheck not and\n"
    "{ dup length 100 lt } { false } ifelse\n"
    "{ 3 1 roll pop pop true } { cleartomark pop false } ifelse }\n"
    "{ cleartomark pop false } ifelse } ifelse }\n"
    "{ dup length 4 ge { 0 4 getinterval false [ <00010000> (true) (OTTO) (ttcf) ]\n"
    "{ 2 index eq or } forall exch pop } { pop false } ifelse\n"
    "{ true } { pop false } ifelse } ifelse } bind def\n"
    "/.zuvi.fileface { mark 1 index { 8192 string readstring pop } stopped\n"
    "{ .zuvi.caught cleartomark closefile pop false }\n"
    "{ exch pop exch closefile .zuvi.named } ifelse } bind def\n"
    "/.zuvi.file { userdict /.zuvi.oddfiles .knownget { 1 index known } { false } ifelse\n"
    "{ pop pop false } {\n"
    "mark 3 1 roll { findlibfile } stopped { .zuvi.caught cleartomark false }\n"
    "{ { exch pop 3 -1 roll pop .zuvi.fileface } { cleartomark false } ifelse } ifelse }"
    " ifelse } bind def\n"
    "/.zuvi.face { dup 8 gt { pop pop false } { 1 add exch\n"
    "Fontmap 1 index .knownget { false exch {\n"
    "dup type /nametype eq { 3 index .zuvi.face } {\n"
    "dup type /stringtype eq { 2 index exch .zuvi.file } { pop 1 index true } ifelse } ifelse\n"
    "{ exch pop true exit } if } forall\n"
    "dup { 4 2 roll pop pop } { 3 1 roll pop pop } ifelse }\n"
    "{ exch pop dup /Font /Category findresource begin 256 string ResourceFileName end\n"
    ".zuvi.file } ifelse } ifelse } bind def\n"
    "/.zuvi.offer { dup cvn mark exch { 0 .zuvi.face } stopped\n"
    "{ $error /newerror false put cleartomark dup cvn .zuvi.faces exch 3 -1 roll put }\n"
    "{ { exch pop .zuvi.names 2 index 2 index put\n"
    "1 index cvn 1 index eq .zuvi.faces 2 index known not or\n"
    "{ .zuvi.faces exch 3 -1 roll put } { pop pop } ifelse } { pop pop } ifelse } ifelse } bind "
    "def\n"
    "/.zuvi.join { 1 index length 1 index length add 1 add string\n"
    "dup 0 4 index putinterval dup 3 index length (\\001) putinterval\n"
    "dup 3 index length 1 add 3 index putinterval 3 1 roll pop pop } bind def\n"
    "end } if\n";
// The longest face name the procedures above accept is the list's.
static_assert(kFontNameLimit == 100, "the font procedures' name limit");

// Between an alias and its face's name in the interpreter's answer.
const char kAliasSeparator = '\x01';

} // namespace

bool CGraPort::GetFontList(ZuListRef& out, std::map<std::string, std::string>* aliases,
                           const char* pattern)
{
    ZuGlobalLockAcquisition lock(ZU_GLOBAL_LOCK_HANDLE);
    // An interpreter without fonts answers nothing: an empty list.
    fontNames = NewObject<ZuListRef>(ZuListRef::RetRuntime());
    // The font map may name files of other kinds since it was last
    // checked: whatever an opening would wait on is left out first.
    SendBuffer();
    if (GSLib* lib = GSRetLib(); lib != nullptr && target.IsValid())
        lib->LeaveOutOddFontFiles();
    PutText(kFontFaceProcs);
    Put("userdict /.zuvi.faces 256 dict put userdict /.zuvi.names 256 dict put");
    std::string names = "(";
    for (const char* c = pattern && *pattern ? pattern : "*"; *c; ++c) {
        if (*c == '(' || *c == ')' || *c == '\\')
            names += '\\';
        names += *c;
    }
    PutText((names + ") { dup length string copy .zuvi.offer } 100 string /Font resourceforall ")
                .c_str());
    // The faces, then each other name that loads one, joined to the name
    // the face is offered under (a pair longer than a name the answer
    // holds is left out).
    Put(".zuvi.faces { exch pop 0 printobject } forall");
    Put(".zuvi.names { .zuvi.faces exch get 2 copy eq { pop pop }");
    Put("{ exch dup length string cvs exch .zuvi.join");
    Put(("dup length " + std::to_string(kFontNameLimit) +
         " lt { 0 printobject } { pop } ifelse } ifelse } forall")
            .c_str());
    Put("userdict /.zuvi.faces undef userdict /.zuvi.names undef");
    Put("flush");
    const bool ok = SendBuffer();
    ZuListRef faces = NewObject<ZuListRef>(ZuListRef::RetRuntime());
    faces->SetInsertMode(true);
    ZuObjectRef item;
    for (unsigned i = 0; fontNames.IsValid() && fontNames->Get(i, item); ++i) {
        const char* text = item.IsValid() && item->IsKindOf(ZuStringRef::RetRuntime())
                               ? ZuStringRef(item)->AccessLatin()
                               : nullptr;
        if (text == nullptr)
            continue;
        const char* separator = std::strchr(text, kAliasSeparator);
        if (separator == nullptr)
            faces->Insert(ZuStringRef(text));
        else if (aliases != nullptr)
            (*aliases)[std::string(text, separator)] = separator + 1;
    }
    fontNames = faces;
    out = fontNames;
    return ok;
}

// ---------------------------------------------------------------- brushes

void CGraPort::WriteBlend(const CColorDefRef& colour, int first, int second, double t)
{
    if (first == second || t == 0.0) {
        colour->SetIndex(first);
        WriteColor(colour);
        return;
    }
    if (t == 1.0) {
        colour->SetIndex(second);
        WriteColor(colour);
        return;
    }
    double r0, g0, b0, r1, g1, b1;
    colour->SetIndex(first);
    colour->GetRGB(r0, g0, b0);
    colour->SetIndex(second);
    colour->GetRGB(r1, g1, b1);
    if (blendColour.IsInvalid())
        blendColour = NewObject<CColorDefRef>(CColorDefRef::RetRuntime());
    blendColour->SetValue(CColorDef::MODEL_RGB);
    blendColour->SetRGB(r0 + (r1 - r0) * t, g0 + (g1 - g0) * t, b0 + (b1 - b0) * t);
    WriteColor(blendColour);
}

bool CGraPort::DrawBrush(const CPatternDefRef& brush, const CColorDefRef& colour,
                         const ChangeRecord& placement, double t, int colourOffset)
{
    return PutBrush(brush, colour, placement, t, colourOffset, BrushUse::PAINT);
}

bool CGraPort::DeviceMapping(double m[6]) const
{
    const CGraTransform wanted =
        boundsMode ? CGraTransform{0.0, 0.0, kMeasureScale, 0.0} : transform;
    const double turn = wanted.angle * (3.14159265358979323846 / 180.0);
    const double a = wanted.scale * std::cos(turn);
    const double b = wanted.scale * std::sin(turn);
    // "scale", "translate", "rotate": x a - y b, x b + y a, then moved.
    double base[6] = {a, b, -b, a, wanted.scale * wanted.dx, wanted.scale * wanted.dy};
    if (mirrored) {
        const double* r = mirrorMatrix;
        const double turned[6] = {
            r[0] * base[0] + r[2] * base[1],        r[1] * base[0] + r[3] * base[1],
            r[0] * base[2] + r[2] * base[3],        r[1] * base[2] + r[3] * base[3],
            r[0] * base[4] + r[2] * base[5] + r[4], r[1] * base[4] + r[3] * base[5] + r[5]};
        std::copy(turned, turned + 6, base);
    }
    for (int i = 0; i < 6; ++i) {
        m[i] = base[i] * deviceScale;
        if (!std::isfinite(m[i]))
            return false;
    }
    return true;
}

namespace {

using BrushPiece = CGraPort::BrushPiece;

// The pieces that together make a curve's part beyond this many halvings
// are kept whole: a curve of any size a file can give is down to the
// output's size long before.
constexpr int kBrushCurveHalvings = 64;
// The pieces a shape's fitted path holds at most; past them it is painted
// as given.
constexpr size_t kFittedPieces = 4096;

struct PieceBox {
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    void Add(const DPoint& p)
    {
        x1 = Min(x1, p.x);
        y1 = Min(y1, p.y);
        x2 = Max(x2, p.x);
        y2 = Max(y2, p.y);
    }
    // Within the box, once grown by `by`.
    bool Within(const DRect& r, double by) const
    {
        return x1 - by >= r.x1 && y1 - by >= r.y1 && x2 + by <= r.x2 && y2 + by <= r.y2;
    }
    // Apart from the box, once grown by `by`.
    bool Apart(const DRect& r, double by) const
    {
        return x1 - by > r.x2 || y1 - by > r.y2 || x2 + by < r.x1 || y2 + by < r.y1;
    }
};

DRect Grown(const DRect& r, double by)
{
    return DRect{r.x1 - by, r.y1 - by, r.x2 + by, r.y2 + by};
}

DPoint Mid(const DPoint& p, const DPoint& q)
{
    return DPoint{0.5 * (p.x + q.x), 0.5 * (p.y + q.y)};
}

DPoint Along(const DPoint& p, const DPoint& q, double t)
{
    return DPoint{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
}

// A curve from `from` (its end point: at[2], device[2]) through the
// piece's handles, appended to `out`: where its handles' box lies within
// `near`, whole; where the box is apart from `seen`, as the line to its
// end (the curve and the line then bound no point within `seen`);
// otherwise its halves, each the same way.
void FitCurve(const BrushPiece& from, const BrushPiece& curve, const DRect& seen, const DRect& near,
              int halvings, std::vector<BrushPiece>& out)
{
    PieceBox box;
    box.Add(from.device[2]);
    for (const DPoint& p : curve.device)
        box.Add(p);
    if (box.Apart(seen, 0.0)) {
        BrushPiece line = curve;
        line.op = BrushPiece::LINE;
        out.push_back(line);
        return;
    }
    if (box.Within(near, 0.0) || halvings >= kBrushCurveHalvings || out.size() >= kFittedPieces) {
        out.push_back(curve);
        return;
    }
    // The halves at t = 1/2, in both spaces alike (the map is affine).
    BrushPiece first = curve, second = curve;
    BrushPiece start = from;
    const DPoint* at[2][4] = {
        {&from.at[2], &curve.at[0], &curve.at[1], &curve.at[2]},
        {&from.device[2], &curve.device[0], &curve.device[1], &curve.device[2]}};
    for (int space = 0; space < 2; ++space) {
        const DPoint p01 = Mid(*at[space][0], *at[space][1]);
        const DPoint p12 = Mid(*at[space][1], *at[space][2]);
        const DPoint p23 = Mid(*at[space][2], *at[space][3]);
        const DPoint p012 = Mid(p01, p12);
        const DPoint p123 = Mid(p12, p23);
        const DPoint middle = Mid(p012, p123);
        DPoint* one = space == 0 ? first.at : first.device;
        DPoint* two = space == 0 ? second.at : second.device;
        one[0] = p01;
        one[1] = p012;
        one[2] = middle;
        two[0] = p123;
        two[1] = p23;
    }
    FitCurve(start, first, seen, near, halvings + 1, out);
    FitCurve(first, second, seen, near, halvings + 1, out);
}

// The path cut to the half-plane where the device's coordinate `axis`
// times `side` (1 or -1) is at most `limit`: the parts beyond it go along
// its edge. Curves lie within it whole.
void CutPath(std::vector<BrushPiece>& path, int axis, double side, double limit, bool closed,
             const double back[6], std::vector<BrushPiece>& out)
{
    out.clear();
    const size_t n = path.size();
    if (n == 0)
        return;
    const auto value = [&](const BrushPiece& p) {
        return side * (axis == 0 ? p.device[2].x : p.device[2].y);
    };
    const auto inside = [&](const BrushPiece& p) { return value(p) <= limit; };
    const auto put = [&](const BrushPiece& p) {
        out.push_back(p);
        if (out.back().op == BrushPiece::MOVE)
            out.back().op = BrushPiece::LINE;
    };
    const auto cross = [&](const BrushPiece& from, const BrushPiece& to) {
        // Measured from the end within: the other may lie so far that a
        // step from it would lose the edge in its rounding.
        const BrushPiece& within = inside(from) ? from : to;
        const BrushPiece& beyond = inside(from) ? to : from;
        const double t = (limit - value(within)) / (value(beyond) - value(within));
        BrushPiece p = {};
        p.op = BrushPiece::LINE;
        p.device[2] = Along(within.device[2], beyond.device[2], t);
        // Exactly on the edge, whatever the rounding; in the drawing's
        // units from there (a step between points far apart would lose
        // it in their rounding).
        (axis == 0 ? p.device[2].x : p.device[2].y) = side * limit;
        const DPoint& d = p.device[2];
        p.at[2] = DPoint{back[0] * d.x + back[2] * d.y + back[4],
                         back[1] * d.x + back[3] * d.y + back[5]};
        out.push_back(p);
    };
    size_t i = 0;
    const BrushPiece* before = &path[n - 1];
    if (!closed) {
        if (inside(path[0]))
            put(path[0]);
        before = &path[0];
        i = 1;
    }
    for (; i < n; ++i) {
        const BrushPiece& now = path[i];
        if (inside(now)) {
            if (!inside(*before))
                cross(*before, now);
            put(now);
        } else if (inside(*before)) {
            cross(*before, now);
        }
        before = &now;
    }
    if (out.empty())
        return;
    // A closed path starts at a point reached by a line (its closing
    // line then is that one).
    if (closed) {
        size_t first = 0;
        while (first < out.size() && out[first].op == BrushPiece::CURVE)
            ++first;
        std::rotate(out.begin(), out.begin() + long(first), out.end());
    }
    out[0].op = BrushPiece::MOVE;
}

// How far a shape's path keeps from the output's box, in device pixels,
// for its fill to be taken as covering the box: well past the
// interpreter's flattening of curves and the rounding of the points
// written.
constexpr double kCoverMargin = 8.0;
// The halvings of one piece of a path, and the pieces in all, looked at
// to tell whether the path keeps from a box; past them it is taken as
// reaching it.
constexpr int kCoverHalvings = 64;
constexpr long kCoverPieces = 100000;
// The device coordinates past which a path is not taken as covering
// anything: within them the interpreter paints each point as given.
constexpr double kCoverFarthest = 4194304.0;

// Whether the curve p[0]..p[3] (a line: its ends doubled) keeps out of
// `box`; then, for the point `centre` within the box, the parity of its
// crossings with the half-line from there towards +x (a point counts
// above where its y is above the centre's) is added to `odd`. `budget`
// counts the pieces looked at.
bool KeepsOut(const DPoint p[4], const DRect& box, const DPoint& centre, int halvings, long& budget,
              bool& odd)
{
    if (--budget < 0)
        return false;
    PieceBox hull;
    for (int k = 0; k < 4; ++k)
        hull.Add(p[k]);
    if (hull.Apart(box, 0.0)) {
        // The curve lies within its points' hull: wholly left of the
        // centre, or wholly above or not above it, it crosses the
        // half-line an even number of times; wholly right of it, as often
        // as its ends lie on two sides. (A hull apart from the box does not
        // hold the centre: one of these holds.)
        const bool above0 = p[0].y > centre.y;
        bool sameSide = true;
        for (int k = 1; k < 4; ++k)
            sameSide = sameSide && (p[k].y > centre.y) == above0;
        if (hull.x2 < centre.x || sameSide)
            return true;
        if (hull.x1 > centre.x) {
            odd ^= above0 != (p[3].y > centre.y);
            return true;
        }
    }
    if (halvings >= kCoverHalvings)
        return false;
    const DPoint p01 = Mid(p[0], p[1]);
    const DPoint p12 = Mid(p[1], p[2]);
    const DPoint p23 = Mid(p[2], p[3]);
    const DPoint p012 = Mid(p01, p12);
    const DPoint p123 = Mid(p12, p23);
    const DPoint middle = Mid(p012, p123);
    const DPoint first[4] = {p[0], p01, p012, middle};
    const DPoint second[4] = {middle, p123, p23, p[3]};
    return KeepsOut(first, box, centre, halvings + 1, budget, odd) &&
           KeepsOut(second, box, centre, halvings + 1, budget, odd);
}

} // namespace

bool CGraPort::CoversOutput(const std::vector<BrushPiece>& pieces) const
{
    if (!outputBoxAsked || !outputBoxKnown || pieces.empty() || pieces[0].op != BrushPiece::MOVE)
        return false;
    const DRect box = Grown(outputBox, kCoverMargin);
    const DPoint centre = Mid(DPoint{box.x1, box.y1}, DPoint{box.x2, box.y2});
    for (const BrushPiece& p : pieces)
        for (int k = p.op == BrushPiece::CURVE ? 0 : 2; k < 3; ++k)
            if (!(std::fabs(p.device[k].x) <= kCoverFarthest &&
                  std::fabs(p.device[k].y) <= kCoverFarthest))
                return false;
    // Each subpath as the fill closes it, from its start back to it.
    long budget = kCoverPieces;
    bool odd = false;
    DPoint start = pieces[0].device[2], at = start;
    const auto line = [&](const DPoint& to) {
        const DPoint ends[4] = {at, at, to, to};
        at = to;
        return KeepsOut(ends, box, centre, 0, budget, odd);
    };
    for (size_t i = 1; i <= pieces.size(); ++i) {
        const BrushPiece* p = i < pieces.size() ? &pieces[i] : nullptr;
        if (p == nullptr || p->op == BrushPiece::MOVE) {
            if (!line(start))
                return false;
            if (p != nullptr)
                start = at = p->device[2];
        } else if (p->op == BrushPiece::LINE) {
            if (!line(p->device[2]))
                return false;
        } else {
            const DPoint curve[4] = {at, p->device[0], p->device[1], p->device[2]};
            at = p->device[2];
            if (!KeepsOut(curve, box, centre, 0, budget, odd))
                return false;
        }
    }
    return odd;
}

void CGraPort::FitCarried(const std::vector<BrushPiece>& carried, double reach, bool filled,
                          bool stroked, std::vector<BrushPiece>& fill,
                          std::vector<BrushPiece>& stroke)
{
    std::vector<BrushPiece> part;
    for (size_t i = 0; i < carried.size();) {
        size_t end = i + 1;
        while (end < carried.size() && carried[end].op != BrushPiece::MOVE)
            ++end;
        for (const bool closed : {true, false}) {
            if (closed ? !filled : !stroked)
                continue;
            part.assign(carried.begin() + long(i), carried.begin() + long(end));
            if (FitBrushShape(part, reach, closed) != BrushReach::NONE) {
                std::vector<BrushPiece>& to = closed ? fill : stroke;
                to.insert(to.end(), part.begin(), part.end());
            }
        }
        i = end;
    }
}

bool CGraPort::AskOutputBox(DRect& box)
{
    if (outputBoxAsked) {
        box = outputBox;
        return outputBoxKnown;
    }
    outputBoxAsked = true;
    outputBoxKnown = false;
    // The clip's box in the device's own space: the output, or the part of
    // it the drawing may paint.
    Put("gsave");
    Put("initmatrix");
    Put("clippath");
    Put("{pathbbox} stopped");
    Put("{$error /newerror false put grestore false 0 printobject}");
    Put("{0 printobject 0 printobject 0 printobject 0 printobject grestore}");
    Put("ifelse");
    Put("flush");
    if (!SendBuffer() || resultCount != 4)
        return false;
    const double k = deviceScale;
    outputBox = DRect{results[3] * k, results[2] * k, results[1] * k, results[0] * k};
    outputBoxKnown = std::isfinite(outputBox.x1) && std::isfinite(outputBox.y1) &&
                     std::isfinite(outputBox.x2) && std::isfinite(outputBox.y2) &&
                     outputBox.x1 <= outputBox.x2 && outputBox.y1 <= outputBox.y2;
    box = outputBox;
    return outputBoxKnown;
}

CGraPort::BrushReach CGraPort::FitBrushShape(std::vector<BrushPiece>& pieces, double reach,
                                             bool closed)
{
    PieceBox box;
    for (const BrushPiece& p : pieces)
        for (int k = p.op == BrushPiece::CURVE ? 0 : 2; k < 3; ++k)
            box.Add(p.device[k]);
    // What is not a number stays as it is: the interpreter refuses it.
    if (pieces.empty() || !std::isfinite(box.x1) || !std::isfinite(box.y1) ||
        !std::isfinite(box.x2) || !std::isfinite(box.y2) || !(reach >= 0.0))
        return BrushReach::WHOLE;
    const DRect anyOutput{-kFarthestShown, -kFarthestShown, kFarthestShown, kFarthestShown};
    if (box.Within(anyOutput, reach))
        return BrushReach::WHOLE;
    DRect seen;
    if (!AskOutputBox(seen))
        return BrushReach::WHOLE;
    // A pixel's slack about the output. Every part within `near` is painted
    // as given; the lines that stand for the rest lie beyond `cut`, farther
    // from the output than the stroke reaches: they do not show.
    seen = Grown(seen, 2.0);
    if (box.Apart(seen, reach))
        return BrushReach::NONE;
    const double margin = reach + 8.0;
    const DRect cut = Grown(seen, margin);
    const DRect near = Grown(seen, 2.0 * margin);
    if (box.Within(near, 0.0) || pieces[0].op != BrushPiece::MOVE)
        return BrushReach::WHOLE;
    std::vector<BrushPiece> fitted;
    fitted.reserve(pieces.size() * 2);
    fitted.push_back(pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].op == BrushPiece::CURVE)
            FitCurve(fitted.back(), pieces[i], cut, near, 0, fitted);
        else
            fitted.push_back(pieces[i]);
    }
    // The device's pixels back to the drawing's units.
    double m[6], back[6];
    if (!DeviceMapping(m))
        return BrushReach::WHOLE;
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det))
        return BrushReach::WHOLE;
    back[0] = m[3] / det;
    back[1] = -m[1] / det;
    back[2] = -m[2] / det;
    back[3] = m[0] / det;
    back[4] = -(back[0] * m[4] + back[2] * m[5]);
    back[5] = -(back[1] * m[4] + back[3] * m[5]);
    std::vector<BrushPiece> cutOut;
    const double limits[2][2] = {{near.x2, -near.x1}, {near.y2, -near.y1}};
    for (int axis = 0; axis < 2; ++axis)
        for (int side = 0; side < 2; ++side) {
            CutPath(fitted, axis, side == 0 ? 1.0 : -1.0, limits[axis][side], closed, back, cutOut);
            fitted.swap(cutOut);
        }
    if (fitted.empty())
        return BrushReach::NONE;
    pieces.swap(fitted);
    return BrushReach::CLIPPED;
}

bool CGraPort::PutBrush(const CPatternDefRef& brush, const CColorDefRef& colour,
                        const ChangeRecord& placement, double t, int colourOffset, BrushUse use)
{
    if (brush.IsInvalid())
        return false;
    const bool measuring = use == BrushUse::MEASURE;
    const CPatternDef* b = brush.CheckAndResolve();
    auto place = [&](DPoint p) {
        TransformPoints(p, p, placement);
        return p;
    };
    // A painted shape is written whole at its end, once it is known how
    // much of it can reach the output (FitBrushShape).
    double device[6] = {};
    const bool bounded = !measuring && brushFitting && strokeCopies && DeviceMapping(device);
    const auto piece = [&](BrushPiece::Op op, const DPoint* at, int n) {
        BrushPiece p = {};
        p.op = op;
        for (int k = 0; k < n; ++k) {
            p.at[3 - n + k] = at[k];
            p.device[3 - n + k] = DPoint{device[0] * at[k].x + device[2] * at[k].y + device[4],
                                         device[1] * at[k].x + device[3] * at[k].y + device[5]};
        }
        brushPieces.push_back(p);
    };
    // The shape under way: filled (even-odd) and/or stroked.
    bool open = false, filled = false, stroked = false;
    // Its colours, and its stroke's width, cap and join.
    int first = 0, second = 0, cap = 0, join = 0;
    double width = 0.0;
    const auto writeStroke = [&]() {
        Put("[] 0");
        Put("setdash");
        PutReal(width);
        Put("setlinewidth");
        PutInt(cap);
        Put("setlinecap");
        PutInt(join);
        Put("setlinejoin");
    };
    auto finish = [&]() {
        if (!open)
            return;
        if (measuring) {
            // What the paint below covers: the stroke's outline holds the
            // fill's path, a fill alone its flattened path.
            if (filled)
                Put("closepath");
            if (filled && !stroked)
                Put("{flattenpath} .zuvi.widen");
            else if (stroked)
                Put("{strokepath} .zuvi.widen");
            open = false;
            return;
        }
        open = false;
        // A shape a later one of its stroke covers is not painted (see
        // HiddenShapes).
        const long shape = strokeCopies ? hidden.met++ : 0;
        const bool afterPaint = hidden.afterPaint;
        hidden.afterPaint = filled || stroked;
        if (shape < hidden.paintFrom)
            return;
        // A shape that paints nothing leaves its path to the next shape's
        // paint: it is fitted with that one, as a part of its fill or
        // stroke.
        if (bounded && !filled && !stroked) {
            if (!hidden.looking)
                hidden.carried.insert(hidden.carried.end(), brushPieces.begin(), brushPieces.end());
            return;
        }
        // How far past its path the stroke paints: half its width, out to
        // its miters' points or its square caps' corners.
        const double reach = stroked ? 0.5 * std::fabs(width) * PixelsPerUnit() *
                                           Max(std::fabs(emittedPen.limit), 2.0)
                                     : 0.0;
        // The carried paths, each fitted as this shape's paint takes it: as
        // a closed area for its fill, as an open line for its stroke (a
        // shape both filled and stroked is then painted in two paths).
        std::vector<BrushPiece> carriedFill, carriedStroke;
        if (bounded && !hidden.carried.empty()) {
            FitCarried(hidden.carried, reach, filled, stroked, carriedFill, carriedStroke);
            hidden.carried.clear();
        }
        const bool carriedSome = !carriedFill.empty() || !carriedStroke.empty();
        if (bounded && FitBrushShape(brushPieces, reach, filled) == BrushReach::NONE) {
            if (!carriedSome)
                return;
            brushPieces.clear();
        }
        if (bounded && hidden.watch && filled && afterPaint && CoversOutput(brushPieces)) {
            hidden.lastCovering = shape;
            hidden.looking = true;
        }
        if (hidden.looking)
            return;
        if (colour.IsValid())
            WriteBlend(colour, first, second, t);
        if (stroked)
            writeStroke();
        static const char* const kOps[] = {"moveto", "lineto", "curveto"};
        const auto putPieces = [&](const std::vector<BrushPiece>& pieces) {
            for (const BrushPiece& p : pieces) {
                for (int k = p.op == BrushPiece::CURVE ? 0 : 2; k < 3; ++k)
                    PutPoint(p.at[k]);
                Put(kOps[p.op]);
            }
        };
        if (filled && stroked && carriedSome) {
            putPieces(carriedFill);
            putPieces(brushPieces);
            if (!brushPieces.empty())
                Put("closepath");
            Put("eofill");
            putPieces(carriedStroke);
            putPieces(brushPieces);
            if (!brushPieces.empty())
                Put("closepath");
            Put("stroke");
            return;
        }
        putPieces(filled ? carriedFill : carriedStroke);
        putPieces(brushPieces);
        if (filled) {
            if (brushPieces.empty()) {
                Put("eofill");
                return;
            }
            Put("closepath");
            if (stroked) {
                Put("gsave");
                Put("eofill");
                Put("grestore");
                Put("stroke");
            } else {
                Put("eofill");
            }
        } else if (stroked) {
            Put("stroke");
        }
    };
    // A measure is not guarded as a drawing is: a value the interpreter
    // would refuse (a point or width far past any page or not a number, a
    // point with no shape begun) ends the
    // copy's measure there, where its paint would have failed.
    const auto refused = [&](std::initializer_list<double> values) {
        if (!measuring)
            return false;
        for (const double v : values)
            if (!(std::fabs(v) <= kLargestMeasured))
                return true;
        return false;
    };
    const auto abandon = [&]() {
        Put("newpath");
        return true;
    };
    int used = 0;
    b->GetLength(used);
    int index = 0;
    b->FirstElement(index);
    // Each record moves the walk on; the walk cannot outlast the records.
    for (int guard = 0; guard <= used; guard++) {
        const int op = b->GetOpcode(index);
        if (op == CPatternDef::OP_END)
            break;
        double record[CPatternDef::MAX_RECORD];
        b->GetElement(index, record);
        double point[2];
        if (op == CPatternDef::OP_SHAPE) {
            finish();
            const int flags = ColourIndex(record[1]) & 3;
            filled = (flags & 2) != 0;
            stroked = (flags & 1) != 0;
            open = true;
            first = ColourIndex(record[2]) + colourOffset;
            second = ColourIndex(record[3]) + colourOffset;
            if (stroked) {
                double w = 0.0;
                b->GetShapeWidthAt(index, w, t);
                const DPoint o = place(DPoint{0.0, 0.0});
                const DPoint e = place(DPoint{w, 0.0});
                cap = LineStyleIndex(ColourIndex(record[6]));
                join = LineStyleIndex(ColourIndex(record[7]));
                width = Distance(o, e);
                if (refused({width}))
                    return abandon();
                if (measuring)
                    writeStroke();
            }
            b->GetHandleAt(index, 0, point, t);
            const DPoint at = place(DPoint{point[0], point[1]});
            if (refused({at.x, at.y}))
                return abandon();
            if (measuring) {
                PutPoint(at);
                Put("moveto");
            } else {
                brushPieces.clear();
                piece(BrushPiece::MOVE, &at, 1);
            }
        } else if (op == CPatternDef::OP_POINT) {
            b->GetHandleAt(index, 0, point, t);
            const DPoint at = place(DPoint{point[0], point[1]});
            if (refused({at.x, at.y}) || (measuring && !open))
                return abandon();
            if (open && !measuring) {
                piece(BrushPiece::LINE, &at, 1);
            } else {
                PutPoint(at);
                Put("lineto");
            }
        } else if (op == CPatternDef::OP_CURVE) {
            DPoint at[3];
            for (int k = 0; k < 3; ++k) {
                b->GetHandleAt(index, k == 2 ? 0 : k + 1, point, t);
                at[k] = place(DPoint{point[0], point[1]});
            }
            if (refused({at[0].x, at[0].y, at[1].x, at[1].y, at[2].x, at[2].y}) ||
                (measuring && !open))
                return abandon();
            if (open && !measuring) {
                piece(BrushPiece::CURVE, at, 3);
            } else {
                for (const DPoint& p : at)
                    PutPoint(p);
                Put("curveto");
            }
        }
        if (!b->NextElement(index) && b->GetOpcode(index) != CPatternDef::OP_END)
            break;
    }
    finish();
    return true;
}

namespace {

// How much further apart than set the copies of a brush go along a path of
// length `along`, drawn at `pixels` device pixels a unit: 1, every copy
// where it is set, unless the stroke would take more than
// FEW_BRUSH_COPIES copies each smaller than kFinePixel of a device pixel
// (its step, the walk's least being 1, times the larger of its sizes):
// such specks make the same pixels at that size, so they are spread up to
// it. A path that would take more than MAX_BRUSH_COPIES copies (far longer
// than any page) spreads them to that many.
double BrushSpread(double step, double size, double along, double pixels)
{
    const double advance = step >= 1.0 ? step : 1.0;
    const double copies = along / advance;
    double spread = 1.0;
    if (!(copies <= CGraPort::FEW_BRUSH_COPIES)) {
        const double seen = advance * Max(size, 1.0) * pixels;
        if (!(seen >= CGraPort::kFinePixel))
            spread = Min(seen > 0.0 ? CGraPort::kFinePixel / seen : HUGE_VAL,
                         copies / CGraPort::FEW_BRUSH_COPIES);
        if (!(copies / spread <= CGraPort::MAX_BRUSH_COPIES))
            spread = copies / CGraPort::MAX_BRUSH_COPIES;
    }
    // A path of no finite length: as set (the walk ends at its first piece).
    return std::isfinite(spread) ? spread : 1.0;
}

} // namespace

bool CGraPort::DrawFancyStroke(const CPenDefRef& fancyPen, const CPatternDefRef& brush,
                               const CPulsarDefRef& pulsar, const CColorDefRef& colour, bool closed)
{
    return PutFancyStroke(fancyPen, brush, pulsar, colour, closed, BrushUse::PAINT);
}

bool CGraPort::PutFancyStroke(const CPenDefRef& fancyPen, const CPatternDefRef& brush,
                              const CPulsarDefRef& pulsar, const CColorDefRef& colour, bool closed,
                              BrushUse use)
{
    const bool measuring = use == BrushUse::MEASURE;
    if (path.IsInvalid() || brush.IsInvalid() || fancyPen.IsInvalid())
        return false;
    // The output is asked for once a stroke, where a copy reaches far. The
    // copies of a stroke alone are fitted: a fill's cells and a pattern's
    // tile are drawn under matrices of their own.
    outputBoxAsked = false;
    struct Fitting {
        bool& on;
        HiddenShapes& hidden;
        Fitting(bool& flag, HiddenShapes& shapes) : on(flag), hidden(shapes)
        {
            on = true;
            hidden = HiddenShapes{};
        }
        ~Fitting()
        {
            on = false;
            hidden = HiddenShapes{};
        }
    } copiesFitted(strokeCopies, hidden);
    hidden.watch = !measuring && hiddenLeftOut;
    CGraPath* walk = path.CheckAndResolve();
    const CPenDef* f = fancyPen.CheckAndResolve();
    const double p = f->GetMotifParam();
    const double s0 = f->GetMotifPair(0);
    const double s1 = f->GetMotifPair(1);
    const double m1 = f->GetMotifValue1();
    const double m2 = f->GetMotifValue2();
    const double m3 = f->GetMotifValue3();
    const int mode = f->GetMotifMode();
    CPulsarDef* pv = pulsar.IsValid() ? pulsar.CheckAndResolve() : nullptr;
    // The stroke goes to the path's end; its copies, each of its own size,
    // go further apart only where the output cannot tell them from the
    // copies set, or where the path is far longer than any page: the walk
    // then passes `skip` more after each copy (a pulsar's steps taken at
    // their least, 1).
    const double spread = BrushSpread(pv ? 1.0 : p, Max(std::fabs(s0), std::fabs(s1)),
                                      walk->Length(), PixelsPerUnit());
    const double skip = spread > 1.0 ? (pv || !(p >= 1.0) ? 1.0 : p) * (spread - 1.0) : 0.0;
    if (pv) {
        const double pi = 3.1415926535;
        pv->SetAxis(0);
        auto flag = [&](int i) {
            unsigned char v = 0;
            pv->GetValueFlags(i, v);
            return v != 0;
        };
        pv->SetBaseValues(0, p, 0.0, p, 2 * p);
        if (flag(1))
            pv->SetBaseValues(1, s0, 0.0, s0, 2 * s0);
        else
            pv->SetBaseValues(1, s0, 0.5, 1.0, 5.0);
        if (flag(2))
            pv->SetBaseValues(2, s1, 0.0, s1, 2 * s1);
        else
            pv->SetBaseValues(2, s1, 0.5, 1.0, 5.0);
        if (flag(3))
            pv->SetBaseValues(3, m1, m1 - 1, m1, m1 + 1);
        else
            pv->SetBaseValues(3, m1, -2.0, 0.0, 2.0);
        if (flag(4))
            pv->SetBaseValues(4, m2, m2 - pi, m2, m2 + pi);
        else
            pv->SetBaseValues(4, m2, -pi, 0.0, pi);
        if (flag(5))
            pv->SetBaseValues(5, m3, m3 - 0.5, m3, m3 + 0.5);
        else
            pv->SetBaseValues(5, m3, 0.0, 0.5, 1.0);
    }
    const int steps = walk->CountSteps(skip > 0.0 ? (p >= 1.0 ? p : 1.0) + skip : p);
    double extra = 0.0;
    bool fitting = false;
    int copies = INT_MAX;
    if (mode & 0x200) {
        if (pv) {
            pv->SetAxis(0);
            pv->BeginPath(steps, true);
        }
        walk->ResetWalk();
        int counted = 0;
        while (counted < INT_MAX - 1 && walk->NextStep(pv ? pv->GetVariation(0) : p, false) &&
               (skip == 0.0 || walk->NextStep(skip, false))) {
            counted++;
            if (pv)
                pv->NextStep();
        }
        if (counted > 0) {
            extra = walk->GetRemainder() / counted;
            copies = closed ? counted : counted + 1;
            fitting = true;
        }
    }
    EmitMatrix();
    EmitPen();
    if (colour.IsValid() && !measuring)
        EmitColor(colour, colour->GetIndex());
    // A pass over the copies; the walk and the pulsar's sequence start
    // again with each.
    const auto paintCopies = [&]() {
        if (pv) {
            pv->SetAxis(0);
            pv->BeginPath(steps, true);
        }
        walk->ResetWalk();
        for (int copy = 0; copy < copies; copy++) {
            DPoint at;
            double direction = 0.0;
            if (!walk->GetWalkPoint(at, direction))
                break;
            double step, size0, size1, value1, angle, t;
            if (pv) {
                pv->SetAxis(0);
                pv->SetRotation(direction);
                step = pv->GetVariation(0) + extra;
                size0 = pv->GetVariation(1);
                size1 = pv->GetVariation(2);
                value1 = pv->GetVariation(3);
                angle = pv->GetVariation(4);
                t = pv->GetVariation(5);
            } else {
                step = p + extra;
                size0 = s0;
                size1 = s1;
                value1 = m1;
                angle = m2;
                t = m3;
            }
            DPoint c1, c2, c3, c4;
            if (!walk->NextQuad(step, step, angle, (mode & 0x8) != 0, (mode & 0x4) != 0, fitting,
                                c1, c2, c3, c4, direction))
                break;
            if (skip > 0.0)
                walk->NextStep(skip, fitting);
            if (mode & 0x40) {
                std::swap(c1, c2);
                std::swap(c3, c4);
            }
            if (mode & 0x80) {
                std::swap(c1, c4);
                std::swap(c2, c3);
            }
            if ((mode & 0x100) && Distance(c1, c2) < Distance(c3, c4)) {
                std::swap(c1, c4);
                std::swap(c2, c3);
            }
            const bool lookedAt = hidden.looking;
            // A copy of no size draws nothing (and would divide by zero).
            if (size0 != 0.0 && size1 != 0.0 && std::isfinite(size0) && std::isfinite(size1)) {
                const double lift = 0.5 * value1 * s1;
                ChangeRecord placement = {};
                placement.kind = 4;
                placement.a = DPoint{-0.5 / size0, -0.5 / size1 + lift};
                placement.b = DPoint{0.5 / size0, 0.5 / size1 + lift};
                placement.c = c1;
                placement.d = c2;
                placement.e = c3;
                placement.f = c4;
                PutBrush(brush, colour, placement, t, 0, use);
            }
            // A measure's answer comes at its end: its text goes on in pieces.
            // A copy only looked at, or whose shapes lie under a later one,
            // wrote nothing.
            const bool leftOut =
                lookedAt || (hidden.paintFrom > 0 && hidden.met <= hidden.paintFrom);
            if (!measuring && !leftOut && !EndOperation())
                return false;
            if (pv) {
                pv->SetAxis(0);
                pv->NextStep();
            }
        }
        return true;
    };
    if (!paintCopies())
        return false;
    // A shape covered the whole output: the copies are painted again from
    // the last one that does.
    if (hidden.lastCovering >= 0) {
        HiddenShapes again;
        again.paintFrom = hidden.lastCovering;
        hidden = again;
        if (!paintCopies())
            return false;
    }
    colourDirty = true;
    penDirty = true;
    return true;
}
