// CGraPort: the PostScript output port. Drawing objects, sample previews
// and the page view describe a page by calling the port; the port writes
// PostScript text into a buffer of its own and sends it to its target
// context, then reads the interpreter's answers back (values printed with
// "printobject" as binary object sequences, font names, error reports).
//
// The buffer holds at most 9,999 bytes of PostScript; a send adds a line
// feed and a terminating zero behind them. The appenders (AddToken ...
// AddOperator) write whole or not at all and answer whether they wrote.
// The port's own operations never lose text: when a token does not fit,
// the buffer goes to the interpreter as a piece (it always ends between
// tokens) and the token starts the next piece; answers are read after the
// last piece.
//
// Graphics state is kept by value and written lazily: the view transform,
// the colour, the colour space and the pen are written only when they
// differ from what was written last (InitGraphics marks all of them to be
// written again). Numbers are written as "%f" and "%d" would in the C
// locale, whatever the process's locale.
//
// Collection modes: between BeginPath and EndPath, BeginBounds and
// EndBounds, BeginHitTest and EndHitTest the drawing operations only append
// path segments (a segment that starts where the last one ended goes on
// without "moveto"); the End operation then paints the path, asks the
// interpreter for its bounding box, or asks whether a point hits it.
//
// Fills follow the fill definition: a uniform or checkerboard fill paints
// the background colour, a hatching or special fill paints a tiling
// pattern ("Motif0") over it, a gradient a shading, and a special fill with
// a varying pulsar is drawn cell by cell with the fill brush. A pen of the
// fancy kind repeats its brush along the path instead of stroking it.
//
// Text is drawn in fonts re-encoded with the ISO Latin-1 encoding (one
// re-encoding per font name, 50 names remembered); a font name that is not
// a plain PostScript name goes to the interpreter as a string, never as
// code. Character measures are cached per font (20 fonts).
//
// Every operation that writes and sends holds the library's global lock
// (id 3) from its first token to its send; the appenders, SendBuffer and
// the setters do not lock. A port is used by one thread at a time.
#ifndef LUMBRA_APP_GRAPORT_H
#define LUMBRA_APP_GRAPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/colordef.h"
#include "app/fontdef.h"
#include "app/grapath.h"
#include "app/misc.h"
// The fill definition's arrays of numbers store through the storage operators.
#include "si/storage.h"
#include "app/motifdef.h"
#include "app/patterndef.h"
#include "app/pendef.h"
#include "app/pulsardef.h"
#include "ghost/gscontext.h"
#include "si/list.h"
#include "si/object.h"

// The view transform of a port: translation (in scaled units), scale and
// angle in degrees.
struct CGraTransform {
    double dx;
    double dy;
    double scale;
    double angle;
};

// A print's set-up: the halftone screen's frequency, angle in radians and
// spot function 0 to 8, an inverted transfer, and the page mirrored left to
// right (for film or transfer paper: the print dialog's mirror switch).
struct CGraScreen {
    double frequency;
    double angle;
    int spot;
    bool negative;
    bool mirror;
};

ZU_HANDLE(CGraPort, ZuObject)

class CGraPort : public ZuObject {
    ZU_CLASS(CGraPort, ZuObject)
public:
    enum {
        BUFFER_LIMIT = 10000, // an append that would reach this length is refused
        MAX_RESULTS = 10,
        MAX_TEXT_PIECE = 100,
        FONT_NAMES = 50,
        FONT_METRICS = 20,
        // Cells of a special fill drawn one by one; beyond, a diagonal mark.
        MAX_FILL_CELLS = 1000,
        // Cells walked to cover the sheared area of a special fill.
        MAX_WALKED_CELLS = 10000,
        // Dashes along one stroke drawn as set whatever they look like on
        // the device: the interpreter draws them in a blink.
        FEW_DASHES = 100000,
        // Dashes along one stroke at most: a path far longer than any page
        // (coordinates from a file) takes its pattern longer.
        MAX_DASHES = 1000000,
        // The same for the copies of a brush along one fancy stroke: the
        // stroke is drawn to its end, its copies spaced further apart on
        // a path far longer than any page.
        FEW_BRUSH_COPIES = 10000,
        MAX_BRUSH_COPIES = 200000
    };
    // A pattern whose period, or a brush whose copies' spacing, is below
    // this fraction of a device pixel draws the same pixels whatever its
    // rhythm, with or without anti-aliasing (half of the interpreter's
    // finest sample): such a one, where it would cost more than the few
    // above, is drawn at this period instead (see FitDashes).
    static constexpr double kFinePixel = 0.125;
    // Screens and exports reach no farther than this from the origin of
    // their device's own space, in device pixels: a brush's copy within it
    // is painted as given; one that reaches farther is painted as far as
    // the output shows it (the output asked of the interpreter).
    static constexpr double kFarthestShown = 32768.0;
    // One piece of a brush's shape as painted: a "moveto", "lineto" or
    // "curveto" to at[2] (at[0] and at[1] the curve's handles), in the
    // drawing's units and in device pixels (see DeviceMapping).
    struct BrushPiece {
        enum Op { MOVE, LINE, CURVE } op;
        DPoint at[3];
        DPoint device[3];
    };

    // What an answer of the interpreter was.
    enum AnswerKind {
        ANSWER_EMPTY,      // nothing came back
        ANSWER_VALUES,     // value sequences (or an answer of the wrong length)
        ANSWER_FONT_NAMES, // a list of font names
        ANSWER_IGNORED,    // ">>"
        ANSWER_ERROR       // anything else: an error report
    };

    CGraPort();
    ~CGraPort() override;

    // ---- Target and sending (lock: Flush and InitBinaryMode)
    void SetTarget(const GSContextRef& target);
    bool Flush();
    // "2 setobjectformat" and "$error /binary true put", sent: from then on
    // printed objects come back as binary object sequences.
    bool InitBinaryMode();
    // Sends the buffer and reads the answer; the caller holds the lock.
    // An empty buffer sends nothing; without a target the buffer is dropped.
    // False when the interpreter reported an error or a piece failed: the
    // text and the answer are traced, the operand stack is cleared with
    // "clear", and no results are kept.
    bool SendBuffer();
    // While deferred, the drawing operations keep their text (each with
    // the line feed that would end its send) instead of running it at once,
    // and answer true: it goes as a piece when the buffer is full, and with
    // the next send that reads answers (a hit test, a measure, Flush),
    // which then reports a failed piece. Each run of the interpreter costs
    // more than a drawing's text, and a render draws thousands. The pieces
    // of a deferred text run on the interpreter's queue while the port
    // writes the next (GSContext::QueueNextText). Turning it off sends
    // nothing by itself; it waits for the pieces queued.
    void SetDeferred(bool on);
    bool IsDeferred() const { return deferred; }
    // While on, the text takes the shorter forms that paint the same
    // pixels in the interpreter and cost it less: a colour of the colour
    // space already in force is set by "setcolor" alone, which spares the
    // interpreter setting up the space again (most of "setrgbcolor"'s
    // cost); a closed path of a rectangle's four sides (the text of its
    // corners written twice each, in that order) is built by a procedure
    // from its two corners, the same operators on the same numbers; a
    // fill's "gsave eofill grestore" is one procedure. Turning them on
    // writes these procedures' definitions (outside any guard: the
    // drawings after them rely on them). Inside a guard, a colour or a
    // dash set again is a procedure of its text, defined there (see
    // WriteState). For the screen's renders only: exports and
    // prints keep their bytes. Off for a new port.
    void SetScreenForms(bool on);
    bool RetScreenForms() const { return screenForms; }

    // ---- One drawing isolated from the others (lock; nothing sent)
    // The text written between BeginIsolated and EndIsolated runs inside a
    // guard of the interpreter's: a PostScript error in it is caught there
    // and traced on the interpreter's error output, the rest of the
    // drawing's text is passed over (its "gsave" and "grestore" still run,
    // so that the states it saved go), the operand and dictionary stacks
    // are emptied, and the text after the guard runs as if the drawing had
    // not been there. The guard saves the graphics state and restores it at
    // its end, failed or not: the pen, colour and font written inside are
    // written again where a later drawing needs them. The guard's
    // procedures are defined in the interpreter the first time a port
    // isolates a drawing for a target. Nested guards are one: a Begin
    // inside a guard writes nothing, and only the outermost End closes it.
    // A quiet guard traces nothing; whether it caught an error is asked
    // afterwards with TakeIsolatedFailure.
    void BeginIsolated(bool quiet = false);
    void EndIsolated();
    bool IsIsolating() const { return isolating > 0; }
    // Sends what is pending and asks the interpreter whether the last guard
    // of the target caught an error (one send). False outside a guard's
    // target or inside a guard.
    bool TakeIsolatedFailure();
    // The guards written so far (nested ones not counted).
    uint32_t RetGuardsWritten() const { return guardsWritten; }

    // ---- Appenders (no lock; false when nothing was written)
    bool AddToken(const char* text);
    bool AddText(const char* text);
    bool AddBytes(const void* bytes, int n);
    // "(", the bytes with a backslash before "(", ")" and "\", ")" and a space.
    bool AddString(const char* bytes, int n);
    bool AddReal(double value);
    bool AddInt(int32_t value);
    bool AddOperator(const char* name);

    // Reads one answer of the interpreter into the results (at most ten; an
    // answer that is not whole value sequences leaves them) or into a new
    // sorted list of font names (a name of 100 bytes or more, a sequence of
    // no length or one running past the answer ends it). Never reads
    // outside the n bytes.
    AnswerKind ReadAnswer(const unsigned char* answer, int n);

    // ---- Graphics state setters (no lock, nothing written)
    void SetPenColor(const CColorDefRef& colour);
    void SetFillColor(const CColorDefRef& colour);
    void SetPen(const CPenDefRef& pen);
    void SetMotif(const CMotifDefRef& motif);
    void SetStrokeBrush(const CPatternDefRef& brush);
    void SetFillBrush(const CPatternDefRef& brush);
    void SetStrokePulsar(const CPulsarDefRef& pulsar);
    void SetFillPulsar(const CPulsarDefRef& pulsar);
    // No brush and no pulsar for the stroke, or for the fill: as setting
    // empty ones, without making a handle for each (a drawing a time).
    void ClearStrokeExtras();
    void ClearFillExtras();
    // A drawing's own definitions, as the setters above. While the port
    // lends (SetLending), it keeps where the handle given is rather than a
    // handle of its own: a handle taken writes into the definition and
    // into the handles beside it, for each drawing of a render, memory the
    // program otherwise only reads (and shares with a copy of itself while
    // a save is read back). The handle given must stay where it is, holding
    // what it holds, until the port is given the same setting again or
    // stops lending: a drawing's members do for a render. Not lending, the
    // plain setters.
    void UsePenColor(const CColorDefRef& colour);
    void UseFillColor(const CColorDefRef& colour);
    void UsePen(const CPenDefRef& pen);
    void UseMotif(const CMotifDefRef& motif);
    void UseStrokeBrush(const CPatternDefRef& brush);
    void UseFillBrush(const CPatternDefRef& brush);
    void UseStrokePulsar(const CPulsarDefRef& pulsar);
    void UseFillPulsar(const CPulsarDefRef& pulsar);
    void UseFont(const CFontDefRef& font);
    // Stopping, the port takes handles on the settings it was last given,
    // as the plain setters would have left it.
    void SetLending(bool on);

    // ---- Kept colours (no lock, nothing written)
    // While kept, the port paints in the two colours it held when
    // KeepColours(true) was called, and in no other: the pen colour for
    // strokes, texts and stroke brushes, the fill colour for fills, their
    // patterns and gradients and the fill brushes, each the same at every
    // index (a brush's or a gradient's own colour numbers all give it).
    // SetPenColor and SetFillColor change nothing meanwhile, whoever calls
    // them. KeepColours(false) gives the colours held before back. How a
    // page shows the objects of its other layers in one colour.
    void KeepColours(bool on);
    bool AreColoursKept() const { return coloursKept; }

    // ---- View transform (no lock, nothing written)
    // The identity {0, 0, 1, 0} into out; the matrix is written again at the
    // next painting.
    void InitTransform(CGraTransform& out);
    bool SetTransform(const CGraTransform& transform);
    void GetTransform(CGraTransform& out) const;
    // The device's pixels to a point of its default space: 1 for the
    // display contexts (72 dpi), an export's resolution over 72. The pen's
    // dashes and a brush's copies are fitted to what the device shows.
    void SetDeviceScale(double pixelsPerPoint) { deviceScale = pixelsPerPoint; }
    double RetDeviceScale() const { return deviceScale; }
    // Whether a brush's copies that reach past the output are fitted to it
    // (FitBrushShape): on, but for a comparison with the copies painted
    // whole.
    void SetBrushFitting(bool on) { brushFitting = on; }
    // Whether a measure of a stroke of more than FEW_DASHES dashes takes
    // the box of the stroke undashed, grown by the reach of the dashes'
    // caps (see FitDashes): on, but for a comparison with the dashes
    // measured one by one.
    void SetDashMeasureBounding(bool on) { dashMeasureBounding = on; }
    // Whether, where a copy's shape fitted to the output covers it whole,
    // the shapes its stroke paints before it are left out (they cannot
    // show): on, but for a comparison with each of them painted.
    void SetHiddenCopiesLeftOut(bool on) { hiddenLeftOut = on; }
    // Device pixels to a unit of the drawing as the port writes it now.
    double PixelsPerUnit() const;

    // ---- Drawing (lock; each ends with a send). In a collection mode they
    // append path segments instead of painting.
    bool DrawLine(const DPoint& p1, const DPoint& p2);
    bool DrawRect(const DPoint& p1, const DPoint& p2, double angle, bool fill, bool stroke);
    bool DrawCircle(const DPoint& centre, double r);
    // Angles in degrees; kind 222 whole ellipse, 223 open, 224 chord, 225
    // pie. Only appends, in a collection mode; a radius of 0 or equal angles
    // append nothing.
    bool DrawEllipseArc(const DPoint& centre, const DPoint& radii, double a1, double a2,
                        double rotation, int kind);
    bool DrawCurve(const DPoint& p0, const DPoint& p1, const DPoint& p2, const DPoint& p3);
    bool DrawRoundCorner(const DPoint& p0, const DPoint& p1, const DPoint& p2, double r);

    // ---- Collection modes (lock). Each Begin turns the other modes off and
    // writes the matrix; each End sends.
    void BeginPath();
    // Fills (even-odd) and strokes the collected path; false when not
    // collecting a path or when the send failed.
    bool EndPath(bool fill, bool stroke, bool close);
    // Boxes are measured at kMeasureScale device pixels a unit (3,200 % of
    // a page shown at 72 pixels an inch), whatever the transform: the
    // interpreter measures a stroke on its device's pixels, so that a box
    // measured at a small zoom stood up to a pixel of that zoom off the
    // outline, far off it at a large one. Measured finely, a box stands on
    // its ink at every zoom, and one measured at one zoom is the box
    // measured at any other (a move then just shifts it).
    static constexpr double kMeasureScale = 32.0 * 72.0 / 25.4;
    void BeginBounds();
    // The box {llx, lly, urx, ury} of the collected path, of its stroke with
    // the pen when withPen, else of the bare outline. False, without asking
    // the interpreter, when nothing was collected.
    bool EndBounds(DRect& out, bool withPen, bool close);
    // The same measure, written but not sent: the box reaches done at the
    // next send (FlushQueuedBounds, or any other), with ok false when the
    // interpreter could not measure it. Many boxes then cost one call to
    // the interpreter instead of one each, and each box is what EndBounds
    // would have answered. Whatever done touches must live until the send.
    // BeginQueuedBounds defers the sends of the drawing operations (as
    // SetDeferred) until FlushQueuedBounds, which sends what waits and puts
    // the sending back as it was.
    using BoundsDone = std::function<void(bool ok, const DRect& box)>;
    void BeginQueuedBounds();
    void QueueEndBounds(bool withPen, bool close, BoundsDone done);
    bool FlushQueuedBounds();
    size_t RetQueuedBoundsCount() const { return queuedBounds.size(); }
    bool BeginHitTest();
    // Whether p lies inside the path (testFill) or on its stroke
    // (testStroke, the pen widened to 3 units of the view at this zoom).
    bool EndHitTest(const DPoint& p, double zoom, bool testFill, bool testStroke, bool close);

    // ---- Text (lock but SetFont)
    void SetFont(const CFontDefRef& requested);
    // The bytes at p in the current font and the stroke colour, turned by
    // angle degrees. Long texts go in pieces of at most MAX_TEXT_PIECE bytes.
    bool DrawText(const DPoint& p, double angle, const char* text, int length);
    // The box and advance of character c in the current font, letter and
    // word spacing included.
    // Measured under the port's scale and angle, the same at every scroll
    // position: the glyphs' fitting to the pixels follows the zoom only.
    bool TextMetrics(int c, DRect& box, DPoint& advance);
    // The same under a fixed scale of many pixels to the unit, whatever the
    // port's matrix: the glyph's outline as drawn at any zoom within a
    // small fraction of a unit, and the same at every zoom.
    // A stretched or slanted glyph is measured as the plain glyph (the
    // same font without stretch or slant) through the font's matrix: the
    // interpreter measures a glyph squeezed to a fraction of a pixel
    // wrongly, or as a point, while it still draws it.
    bool OutlineMetrics(int c, DRect& box, DPoint& advance);
    // A font stretched by -100 % (its width written as zero) has no width:
    // its glyphs have no ink and its matrix no inverse. Its text draws
    // nothing and measures nothing; any other font has ink to measure.
    bool FontHasNoWidth() const;
    // The faces the interpreter draws, each once, under the name its file
    // gives it (the name it is drawn and printed as), in order; with
    // aliases, each other name that loads one of them, with the name of
    // the face it loads. With a pattern ("*" and "?" wildcards), only the
    // names that match it are looked at.
    bool GetFontList(ZuListRef& out, std::map<std::string, std::string>* aliases = nullptr,
                     const char* pattern = "*");

    // ---- Brushes (the caller holds the lock)
    // One copy of the brush placed by the change record, its points and
    // widths at t, its colour numbers shifted by colourOffset. Not sent.
    bool DrawBrush(const CPatternDefRef& brush, const CColorDefRef& colour,
                   const ChangeRecord& placement, double t, int colourOffset);
    // The brush repeated along the recorded path, each copy sent on its own.
    bool DrawFancyStroke(const CPenDefRef& fancyPen, const CPatternDefRef& brush,
                         const CPulsarDefRef& pulsar, const CColorDefRef& colour, bool closed);

    // ---- Page (lock)
    // "initgraphics", every cached state to be written again; not sent.
    void InitGraphics();
    bool ErasePage();
    // The rectangle between the page points a and b painted white (the
    // page's own colour), the rest of the page left as it is.
    bool EraseRect(const DPoint& a, const DPoint& b);
    // What is drawn from here on is cut to the rectangle between the page
    // points a and b (the port's transform written first), until EndClip
    // (or InitGraphics); not sent.
    void ClipRect(const DPoint& a, const DPoint& b);
    void EndClip();
    bool ShowPage();
    // False, with nothing written, for a spot function outside 0 to 8.
    // The mirror turns the page over about its upright axis through its
    // centre, where the transform in force places them (the page's
    // transform on its paper): from then on every matrix written mirrors
    // all that is drawn, until a screen without the mirror is set.
    bool SetScreen(const CGraScreen& screen);

    // ---- Reading back
    int RetLength() const { return length; }
    const char* RetBuffer() const { return buffer; }
    int RetResultCount() const { return resultCount; }
    // Result i (0.0 outside 0 .. MAX_RESULTS - 1).
    double RetResult(int i) const;
    const ZuListRef& RetFontNames() const { return fontNames; }
    const GSContextRef& RetTarget() const { return target; }

protected:
    // The settings of a pen as they were last written.
    struct PenSettings {
        double width;
        int cap;
        int join;
        double limit;
        int kind;
        double dash[5];
        double gap[5];
        double offset;
    };
    // The colour as it was last written: the model, components and
    // transparency of its current index.
    struct ColourSettings {
        int model;
        double components[4];
        double transparency;
    };
    static bool SameColour(const ColourSettings& a, const ColourSettings& b);

    // Emission helpers of the port's own operations: a token that does not
    // fit sends the buffer as a piece first. The caller holds the lock.
    // Written where they are called (a drawing writes dozens of tokens,
    // most of them names whose length is known there): the common case
    // copies the token in place; a full buffer takes PutTokenInPiece.
    void Put(const char* text)
    {
        if (text)
            PutToken(text, std::strlen(text));
    }
    // The same with the token's length known.
    void PutToken(const char* text, size_t n)
    {
        if (size_t(length) + n + 1 >= size_t(BUFFER_LIMIT)) {
            PutTokenInPiece(text, n);
            return;
        }
        std::memcpy(buffer + length, text, n);
        buffer[length + int(n)] = ' ';
        length += int(n) + 1;
    }
    // A token that does not fit: the buffer goes as a piece first.
    void PutTokenInPiece(const char* text, size_t n);
    void PutText(const char* text);
    void PutReal(double value);
    void PutInt(int32_t value);
    void PutPoint(const DPoint& p);
    // Sends the buffer without reading answers (the rest follows).
    void SendPiece();
    // Waits for the pieces queued to the target; one that failed fails the
    // send.
    void SettlePieces();
    // The end of a drawing operation: SendBuffer, or true while deferred.
    bool EndOperation();

    // Lazy emission.
    void EmitMatrix();
    // The print's mirror on (about the page's axis as the transform in
    // force places it) or off; the next drawing writes the matrix.
    void SetMirror(bool on);
    // Selects the index on the colour and writes it when it differs from
    // what was written last.
    void EmitColor(const CColorDefRef& colour, int index);
    // The colour's value by its model, without the cache.
    void WriteColor(const CColorDefRef& colour, bool rgbInForce = false);
    void EmitPen();
    // Writes the pen with the given width instead of its own.
    void EmitPenWidth(double width);
    void PutOutlinePen(bool withPen, bool close);
    void EmitPenSettings(bool widthOverride, double width);
    // The paint of a fill pass: 0 the background colour, 1 the hatching or
    // special pattern; false when the pass paints nothing.
    bool FillPaint(int pass);
    // The special fill drawn cell by cell, or a gradient; false when the
    // fill is of another kind or could not be measured.
    bool FillSpecial();
    bool FillCells();
    bool FillGradient();
    // Asks for the current path's box inside a "gsave"; false after
    // "grestore" when no box came back.
    bool AskPathBox(DRect& box);
    // The tiling pattern of the motif, defined as Motif0; false when the
    // motif makes none.
    bool DefinePattern();
    bool DefineHatching();
    bool DefineSpecialPattern();
    void WriteSubFunctions(int n, int firstExponent);
    // The RGB of the fill colour at index i.
    void WriteRGB(int i);
    // The state the cache holds before a "gsave", put back after the
    // matching "grestore".
    struct SavedState {
        PenSettings pen;
        bool penDirty;
        bool spaceDirty;
    };
    SavedState SaveState() const;
    void RestoreState(const SavedState& saved);
    // Font selection and re-encoding.
    bool SelectFont();
    void Reencode(const char* name);
    // "/name" and the suffix, or the same as a string through "cvn" when the
    // name is not a plain PostScript name.
    void PutFontName(const char* name, const char* suffix);
    // The colour blended between two indexes at t, written without the cache.
    void WriteBlend(const CColorDefRef& colour, int first, int second, double t);
    // Whether the colour's current value is invisible (or no colour is set).
    static bool IsInvisible(const CColorDefRef& colour);
    bool IsFancyPen() const;
    bool IsCollecting() const { return pathMode || hitTestMode || boundsMode; }
    // In a collection mode: "moveto" p unless the path goes on from p.
    void MoveUnlessContinuing(const DPoint& p);
    // A segment of this length as drawn joins the path (painting at once,
    // it is the whole path): the dashes are fitted to the sum.
    void AddToPath(double length);
    // Painting at once: matrix, pen and stroke colour; false when the
    // stroke colour is invisible.
    bool BeginStroke();
    // "stroke", or the fancy stroke of the recorded path when the segment
    // was recorded.
    void EndStroke(bool recorded = true);
    // The path that records a fancy pen's segments, made on first use and,
    // when painting at once, emptied first.
    CGraPath* Record();
    // With a fancy pen, the recorded path made when missing and emptied:
    // a collection starts.
    void RestartRecording();
    // A brush painted, or its paint's box measured: each shape's path
    // taken into the measure's box (".zuvi.widen", PutMarksBox) instead of
    // painted, no colour written, nothing sent by itself.
    enum class BrushUse { PAINT, MEASURE };
    bool PutBrush(const CPatternDefRef& brush, const CColorDefRef& colour,
                  const ChangeRecord& placement, double t, int colourOffset, BrushUse use);
    bool PutFancyStroke(const CPenDefRef& fancyPen, const CPatternDefRef& brush,
                        const CPulsarDefRef& pulsar, const CColorDefRef& colour, bool closed,
                        BrushUse use);
    // A point of the drawing in the device's pixels, about the origin of
    // the device's own space, as the matrix written paints it; false when
    // the matrix is no finite one (nothing is then bounded).
    bool DeviceMapping(double m[6]) const;
    // The shape's path, its paint aside: as given where every point of it
    // is near enough to the output; nothing where none of it can reach the
    // output (within `reach` device pixels, its stroke's); otherwise the
    // parts that can reach it, the rest replaced by lines where no output
    // shows them. `closed` for a path the paint closes.
    enum class BrushReach { WHOLE, NONE, CLIPPED };
    BrushReach FitBrushShape(std::vector<BrushPiece>& pieces, double reach, bool closed);
    // The paths of shapes that painted nothing (each begun by a MOVE),
    // fitted as closed areas into `fill` where the shape that paints them
    // fills, as open lines into `stroke` where it strokes.
    void FitCarried(const std::vector<BrushPiece>& carried, double reach, bool filled, bool stroked,
                    std::vector<BrushPiece>& fill, std::vector<BrushPiece>& stroke);
    // Where painting, the pieces of the shape under way (PutBrush).
    std::vector<BrushPiece> brushPieces;
    // The box of the output in device pixels (see DeviceMapping), asked
    // of the interpreter once a stroke where a copy may reach past it;
    // false when it gave none.
    bool AskOutputBox(DRect& box);
    bool outputBoxAsked = false;
    bool brushFitting = true;
    bool hiddenLeftOut = true;
    // Whether the shape's path, filled even-odd, covers the output's box
    // (asked for this stroke) with a margin throughout: false where it
    // cannot be told.
    bool CoversOutput(const std::vector<BrushPiece>& pieces) const;
    // The shapes a fancy stroke paints, counted in its copies' order. Its
    // first pass paints them until one covers the whole output, then only
    // looks on for the last such one; a second pass then paints from that
    // one on. A shape whose path follows one that painted nothing (neither
    // filled nor stroked: its path stays in the next one's fill) is not
    // taken as covering.
    struct HiddenShapes {
        bool watch = false;     // covering shapes are looked for
        bool looking = false;   // a covering shape was met: nothing painted
        bool afterPaint = true; // the shape before painted its path
        long met = 0;           // shapes met so far in this pass
        long paintFrom = 0;     // the first shape painted
        long lastCovering = -1; // the last covering shape met, or -1
        // The paths of shapes that painted nothing, left to the next
        // shape's paint (as the interpreter leaves a path not painted).
        std::vector<BrushPiece> carried;
    };
    HiddenShapes hidden;
    // While a fancy stroke paints its copies.
    bool strokeCopies = false;
    bool outputBoxKnown = false;
    DRect outputBox = {};
    // In a measure with the pen (EndBounds, QueueEndBounds) of a fancy
    // pen whose marks follow the recorded outline, as EndStroke and
    // EndPath paint them: the box of the outline stroked with the pen and
    // of every mark, left on the stack as its four corners, or "false"
    // when it has none; true. False, nothing written, for any other
    // measure.
    bool PutMarksBox(bool withPen, bool close);

    GSContextRef target;
    int32_t length;
    // The line feed and the terminating zero of a send follow the text.
    char buffer[BUFFER_LIMIT + 1];
    int32_t resultCount;
    double results[MAX_RESULTS];
    // The measures written by QueueEndBounds, answered in this order
    // before anything else the send answers.
    std::vector<BoundsDone> queuedBounds;
    bool queueing = false;
    bool deferredBeforeQueue = false;
    // The queued measures leave their answers on the interpreter's stack
    // inside "[": an answer printed per value costs more than the measure,
    // so each chunk of them is printed as one array. The measures in the
    // open chunk, and in each chunk closed since the last send.
    int openChunk = 0;
    std::vector<int> closedChunks;
    void CloseBoundsChunk();
    // Hands the answers of the queued measures out and finds the send's
    // own answer among them: [own, ownEnd) of the n bytes.
    void AnswerQueuedBounds(const unsigned char* answer, int n, bool failed, int& own, int& ownEnd);
    ZuListRef fontNames;

    CGraTransform transform;
    CGraTransform emittedTransform;
    bool matrixDirty;
    // The print's mirror, written after each "initmatrix" (a translation
    // or scale written once would be undone by the next matrix written):
    // the matrix of the reflection in the paper's own coordinates.
    bool mirrored = false;
    double mirrorMatrix[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    // A setting of the graphics state: the port's own handle, or, while
    // it lends, the address of the one it was given (Use...).
    template <class R>
    class Setting {
    public:
        const R& operator()() const { return lent != nullptr ? *lent : own; }
        void Set(const R& r)
        {
            lent = nullptr;
            own = r;
        }
        // Set, or, while the port lends, lent.
        void Use(const R& r, bool lend)
        {
            if (lend)
                lent = &r;
            else
                Set(r);
        }
        // The one lent becomes the port's own.
        void Settle()
        {
            if (lent != nullptr) {
                own = *lent;
                lent = nullptr;
            }
        }

    private:
        R own;
        const R* lent = nullptr;
    };
    bool lending = false;
    Setting<CColorDefRef> strokeColour;
    Setting<CColorDefRef> fillColour;
    // While colours are kept: the colours held before, given back after.
    bool coloursKept = false;
    CColorDefRef heldStrokeColour;
    CColorDefRef heldFillColour;
    ColourSettings emittedColour;
    bool colourDirty;
    bool colourSpaceDirty;
    bool screenForms = false;
    // Where the text of the path being collected starts in the buffer, or
    // -1 once a piece was sent since (the text is no longer all there) or
    // the path is not a rectangle's: the points DrawLine wrote of it, one
    // subpath, and where their text ends. A text written by anything else
    // does not end there.
    int32_t pathTextStart = -1;
    int32_t pathTextEnd = -1;
    // The text of the last few numbers written the short way, by their
    // bits: a rectangle's path gives each of its coordinates twice or
    // three times, and frames of a size repeat their width and height.
    struct NumberText {
        uint64_t bits = 0;
        int size = 0;
        char text[16];
    };
    static constexpr int kNumberTexts = 8;
    NumberText numberTexts[kNumberTexts];
    int numberTextNext = 0;
    DPoint pathCorners[5];
    // Where the text of each corner's two numbers starts and ends.
    int32_t pathCornerText[5][2];
    int pathCornerCount = 0;
    // In screen forms, a closed rectangle's path written as the procedure's
    // two corners; false when its text is not one.
    bool ShortenRectPath();
    // In screen forms inside a guard, a colour's or a dash's setting
    // (write, which writes its text, told apart by the values it writes
    // from, key) written a second time defines a procedure of it and calls
    // it, and from then on only calls it: its operands are read once (a
    // dash's array built once) rather than at every drawing that sets it.
    struct StateKey {
        uint32_t kind;   // 1 colour, 2 colour by "setcolor", 3 no dash, 4+ dashes
        uint32_t unused; // zero: the key is compared whole
        double values[11];
    };
    template <typename Write>
    void WriteState(const StateKey& key, const Write& write);
    struct StateText {
        StateKey key;
        bool defined;
    };
    static constexpr size_t kStateProcs = 64;
    static_assert(kStateProcs <= 100, "a slot's name has two digits at most");
    std::vector<StateText> stateTexts;
    size_t stateTextNext = 0;
    uint32_t buffersSent = 0;
    // Whether the last colour written was an RGB colour that EmitColor
    // wrote: with the emitted colour in force (not dirty), the interpreter's
    // colour space is then DeviceRGB. Anything else that writes a colour or
    // a space clears it.
    bool rgbWritten = false;
    Setting<CPenDefRef> pen;
    PenSettings emittedPen;
    bool penDirty;
    Setting<CMotifDefRef> motif;
    Setting<CPatternDefRef> strokeBrush;
    Setting<CPatternDefRef> fillBrush;
    Setting<CPulsarDefRef> strokePulsar;
    Setting<CPulsarDefRef> fillPulsar;
    Setting<CFontDefRef> font;
    CFontDefRef emittedFont;
    bool fontDirty;

    bool pathMode;
    bool hitTestMode;
    bool boundsMode;
    bool pathOpen;
    double lastX;
    double lastY;
    // The length of the path the next stroke follows, as drawn: how many
    // dashes it holds.
    double pathLength;
    double deviceScale = 1.0;
    bool dashMeasureBounding = true;
    // What a measure's box grows by on each side, in the drawing's units:
    // the reach of the caps of the dashes its stroke was measured without
    // (0 when measured as drawn).
    double measureReach = 0.0;
    CGraPathRef path;

    // A segment the path object could not keep: the path is stroked plainly.
    bool pathRefused;

    struct FontNameEntry {
        bool used;
        int32_t stamp;
        char name[CDef::NAME_PLACES];
    };
    struct MetricsRecord {
        CFontDefRef font;
        // The scale and angle the measures were taken under: the
        // interpreter's measures follow them (the glyphs are fitted to the
        // device's pixels), so a record answers under them only. Taken with
        // no translation, a measure is the same at every scroll position.
        CGraTransform transform;
        bool mirrored;
        int32_t stamp;
        bool measured[256];
        DRect box[256];
        DPoint advance[256];
    };
    FontNameEntry fontNameTable[FONT_NAMES];
    int32_t nameCounter;
    MetricsRecord* metricsTable[FONT_METRICS];
    int32_t metricsCounter;
    // The current font without stretch or slant, as OutlineMetrics
    // measures it.
    CFontDefRef plainFont;
    // The blend of two colours of a brush shape.
    CColorDefRef blendColour;

    // Pieces of the current send already went to the interpreter: its
    // output is kept for the last piece, and a failed piece fails the send.
    bool piecesSent;
    bool pieceFailed;
    bool deferred;
    // Pieces went to the target's queue and may still be running.
    bool piecesQueued = false;
    // The length just after the line feed of a deferred operation (-1
    // when text came after it or the buffer went).
    int32_t fedLength;

    // An isolated drawing: what the port had written before its guard,
    // in force again after it.
    struct IsolatedState {
        CGraTransform transform;
        bool matrixDirty;
        ColourSettings colour;
        bool colourDirty;
        bool spaceDirty;
        PenSettings pen;
        bool penDirty;
        bool fontDirty;
        uint32_t fontWrites;
    };
    // The depth of the guards begun and not ended.
    int isolating = 0;
    uint32_t guardsWritten = 0;
    // The target the guard's procedures were defined for.
    GSContext* isolationTarget = nullptr;
    IsolatedState beforeIsolated{};
    // Fonts written so far, to tell whether one was written inside a guard.
    uint32_t fontWrites = 0;
};
ZU_CLASS_END(CGraPort)

// One drawing isolated for the lifetime of the guard (an exception out of
// the drawing included).
class CGraIsolated {
public:
    // The caller's handle keeps the port for the guard's lifetime: the
    // guard makes none of its own (one a drawing in a render).
    explicit CGraIsolated(const CGraPortRef& isolating, bool quiet = false)
        : port(*isolating.CheckAndResolve())
    {
        port.BeginIsolated(quiet);
    }
    CGraIsolated(CGraPortRef&&, bool = false) = delete;
    ~CGraIsolated() { port.EndIsolated(); }
    CGraIsolated(const CGraIsolated&) = delete;
    CGraIsolated& operator=(const CGraIsolated&) = delete;

private:
    CGraPort& port;
};

// The port's colours kept for the lifetime of the guard (an exception out
// of a drawing included).
class CGraKeptColours {
public:
    explicit CGraKeptColours(const CGraPortRef& kept) : port(kept) { port->KeepColours(true); }
    ~CGraKeptColours() { port->KeepColours(false); }
    CGraKeptColours(const CGraKeptColours&) = delete;
    CGraKeptColours& operator=(const CGraKeptColours&) = delete;

private:
    CGraPortRef port;
};

#endif
