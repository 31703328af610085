// GSContext: one drawing target inside the process's Ghostscript
// interpreter: an off-screen display context of a given size and pixel
// format with its own graphics state, a file context that renders a page
// into an image file, or a printer context.
//
// Display contexts share the interpreter's one display device (24-bit BGR
// rows, bottom row first). The context installed in it owns the device's
// pixels; every other context keeps its pixels in a buffer of its own and
// its graphics state, matrix and clip in the dictionary ".zuvi.states"
// under its number (file and printer contexts keep their device in
// ".zuvi.devices" the same way). Switching saves the installed context's
// state and pixels and installs the other's. A context takes its entry out
// when it is made anew or released, so that the interpreter keeps nothing
// of contexts gone, however many came and went; one released while another's
// job is open does so when that job ends, since the job's restore would
// bring the entry back. The
// device grows to the largest context; contexts lie at its bottom-left
// corner, where the default matrix puts the page origin whatever the
// device's size, so growing disturbs no one's pixels or state. Depths of 1,
// 15 and 16 bits are made from the 24-bit rows when they are read.
//
// A query context (CreateQueryContext) is a display context without
// pixels: a graphics state on the display device for the questions that
// paint nothing (a hit test, a measure). Installing it leaves the device's
// pixels to the display context that had them, which takes the device
// back later without a copy either way; a pointer's search, asked between
// the drawings of another context, then costs no pixels moved. Over the
// context that holds the pixels it asks under a "gsave" from a fresh state,
// and the "grestore" gives that context back its state: what it is sent
// must paint nothing (it would land on those pixels) and must leave its
// own "gsave"s and "grestore"s paired.
//
// A context read from bytes (a document or message may hold any number)
// gets its pixels only within a budget that all such contexts share, and
// may not grow the display device beyond a bound either, unless a context
// of the program made it that large already; one that does not fit, or
// whose memory cannot be had, stays empty (0 by 0, no device), as a context
// of an impossible size does. The stored form is unchanged.
//
// File contexts render into a temporary file beside the target that takes
// the target's name at EndRender, only when the page was rendered without
// error. GIF files are rendered through a BMP device of the same colours and
// encoded by the GIF writer. Printer contexts print through the print
// service where there is one, else into the PDF file the print dialog names.
//
// All calls into the interpreter are made with the library's global lock
// held by the caller.
#ifndef GHOST_GSCONTEXT_H
#define GHOST_GSCONTEXT_H

#include "ghost/gslibmain.h"
#include "si/colorpixel.h"
#include "si/except.h"
#include "si/grail.h"
#include "si/igrailhook.h"
#include "si/object.h"
#include "si/rect.h"
#include "si/string.h"
#include "w32/printdlg.h"

#include <cstdint>
#include <vector>
#include <string>

ZU_HANDLE(GSContext, ZuObject)
class GSBandContext;
class GSBandContextRef;

// Switching contexts while a print or file job is open.
class GSException : public ZuException {
public:
    explicit GSException(int error) : code(error) {}
    int RetCode() const { return code; }

private:
    int code;
};

// The settings of a print job.
struct GSPrintSettings {
    int32_t copies;
    int32_t document_first;
    int32_t document_last;
    int32_t selected_first;
    int32_t selected_last;
    double media_width;
    double media_height;
};

class GSContext : public ZuObject, public ZuiGrailHook {
    ZU_CLASS(GSContext, ZuObject)
public:
    // The types beyond the display contexts' GSViewType values.
    enum {
        GS_CONTEXT_PRINTER = 10,  // printer context, idle
        GS_CONTEXT_PRINTING = 11, // between BeginPrint and EndPrint
        GS_CONTEXT_FILE = 12,     // file context, idle
        GS_CONTEXT_RENDERING = 13 // between BeginRender and EndRender
    };

    GSContext();
    ~GSContext() override;

    // Installs this display context's state and pixels in the interpreter.
    // Throws GSException(1) while another context's print or file job is open.
    virtual void MakeCurrent();
    // Copies the context's rows, top row first, into the read-back buffer in
    // the type's format: one bit per pixel (0 is ink, top bit first, rows of
    // (width + 7) / 8 bytes), 565 words for types 4 and 5, BGR otherwise.
    virtual void ReadBack();
    // Copies the buffer back into the context's rows (nothing without one).
    virtual void WriteBack();
    // Runs "flush" and drops the captured output.
    virtual void Flush();
    // A display context of that size (1 to 32767 pixels each way, at most
    // 2^28 pixels in all) and type (0 to 5); white, at 72 dpi, with a fresh
    // graphics state.
    virtual bool CreateContext(uint32_t width, uint32_t height, int type);
    // A query context: the state of a fresh display context (white, at
    // 72 dpi, on the display device as it stands) and no pixels; its size
    // is 0 by 0 and its type GS_VIEW_RGB24. Its answers to a hit or a
    // measure are those a display context would give in the same state.
    bool CreateQueryContext();
    bool IsQuery() const { return query; }
    virtual bool CreatePrintDevice();
    virtual bool CreateRenderDevice(uint32_t width, uint32_t height, double resolution,
                                    int bits_per_pixel, const ZuStringRef& device_name);
    // The print dialog over the context's settings; true when the user
    // confirmed it.
    virtual bool ShowPrintDialog();
    virtual bool ShowPrintSetupDialog();
    virtual bool BeginPrint(const ZuStringRef& document_name);
    virtual bool EndPrint();
    // The file a print of this context goes into when nobody named it:
    // without a print service the print dialog proposes a free name on the
    // desktop, and the user, who never saw it, is to be told. Null when
    // the page goes to a printer or into a file named in the dialog.
    const char* RetDefaultPrintFile() const;
    // The file a print of this context goes into, or null when it goes to
    // a printer; after EndPrint, the file written.
    const char* RetPrintFile() const;
    // Whether the last EndPrint or EndRender failed because the file could
    // not be written (a folder of that name, a full disk), the page itself
    // having gone through the interpreter.
    bool OutputFileFailed() const { return output_file_failed; }
    // Why the output file of the last BeginPrint, BeginRender, EndPrint or
    // EndRender that failed on it could not be made, synced or named: the
    // platform's error of the call that failed (w32/file.h), a name too
    // long for the job being ERROR_FILENAME_EXCED_RANGE. 0 when no call on
    // the file failed (the interpreter's own failure).
    unsigned RetOutputError() const { return output_error; }
    // What a print job sends for the paper of the settings: the device's
    // settings (the page size in points, and what the device needs beside
    // it) and, for a printer, the print command the pages go to. False for
    // a paper no device can take.
    static bool PrintJobSetup(const PRINTDLGA& dialog, bool to_file, std::string& settings,
                              std::string& command);
    // Starts rendering into the file (a name shorter than 250 characters);
    // false when the device cannot be set up, and EndRender then fails too.
    virtual bool BeginRender(const char* file_name, int alpha_bits);
    // Ends the render; true only when the file now holds the page. A failed
    // render leaves no file and the target as it was; so does a stopped one.
    virtual bool EndRender();
    // A render the user may stop: `check` is asked, with `arg`, before each
    // text the open render job is sent (it looks for the user's stop and
    // must be quick), and its true stops the job (StopJob). Null: no check.
    // Kept for the context's later jobs.
    void SetStopCheck(bool (*check)(void* arg), void* arg)
    {
        stop_check = check;
        stop_arg = arg;
    }
    // Asks the check now, for a caller between texts; answers whether the
    // open render job is stopped.
    bool PollStop();
    // Stops the open render job: the texts still queued for the interpreter
    // (whole operations) are dropped unrun, once the one running ends, and
    // the job fails without a word: EndRender removes its temporary file
    // and leaves the target as it was. The texts sent after it still run:
    // the caller writes no more drawings and ends what it began. Nothing
    // for another context or job.
    void StopJob();
    // Whether the render job open, or the last one, was stopped.
    bool RetStopped() const { return stopped; }
    // The paper a printer context asks for, in points: the page goes into
    // a PDF file of that size; a printer is asked for that paper upright
    // (GetPrintSetup answers it so, the longer side second), and a page
    // wider than high is to be drawn turned onto it. False for a size no
    // page can have, or for another context.
    virtual bool SetPrintMedia(double width, double height);
    virtual bool SetPrintRange(const GSPrintSettings& settings);
    virtual bool GetPrintSetup(GSPrintSettings& settings);
    // Installs the context, then runs the text (a length of 0 or less: up
    // to its zero); true when the interpreter ran it without error.
    virtual bool ExecuteText(const char* text, int length);
    // The next text ExecuteText gets, when this is a display context and
    // installed, is queued to run while the caller goes on
    // (GSLib::ExecuteQueued) and answered true at once; its error comes with
    // SettleQueued. Otherwise the text runs as any.
    void QueueNextText() { queue_next = true; }
    // Waits for the texts queued; false when one of them failed (a job
    // then fails as with ExecuteText).
    virtual bool SettleQueued();
    virtual int GetOutputLength();
    virtual bool ReadOutput(char* buffer, int size);
    virtual bool ClearOutput();
    // Before a render into a display context: the display device back at
    // the size the contexts need when something made it smaller (a
    // graphics state restored from before it grew brings back the size of
    // then, and the rows of a larger context could no longer be read), and
    // the context installed on it. False, and nothing done, for a context
    // without pixels or while a job is open.
    virtual bool PrepareRender();
    // Changes a display context's size; its pixels keep their place from the
    // bottom-left corner (new parts white), its graphics state is kept but
    // its clip, which the new size makes meaningless, is reset.
    virtual bool Resize(uint32_t width, uint32_t height);
    virtual bool GetSize(uint32_t& width, uint32_t& height);
    virtual int GetType();
    // The colour a monochrome copy paints the ink in (the look's black at
    // first); true.
    virtual bool SetBackground(const ZuColorPixel& color);
    const ZuColorPixel& RetBackground() const { return background; }
    // Copies the rendered rows into the port: the area gives their place
    // (x, y) and size, the pixels come from the context's first columns and
    // its first rows from the bottom, upright (the highest of those rows to
    // the area's top row, the bottom row to its last). A type 1 context
    // paints its ink in the background colour (it becomes the port's fore
    // colour) and leaves the rest; a type 3 context writes its RGB pixels; a
    // type 5 context goes through the port's QuickBlt with this context as
    // hook; other types copy nothing. False for an empty port or one without
    // pixels, and for a type 5 context and a port of a depth QuickBlt does
    // not take (it takes 1, 15 and 16 bits).
    virtual bool CopyRectToPort(const ZuGrailPortRef& port, const ZuRect& area);
    // The same copy, of the rows that fall on the port's rows of part only
    // (a type 1 or 3 context; a type 5 context copies them all): a redraw of
    // a small area does not convert the whole image for it.
    virtual bool CopyRectToPort(const ZuGrailPortRef& port, const ZuRect& area, const ZuRect& part);
    // The context's pixels under the port's rows and columns of part, for a
    // copy placed as CopyRectToPort places it over area, kept by hand: a
    // drawing that comes back unchanged (the steps of a dash that marches)
    // runs through the interpreter once, and is put back from the copy
    // afterwards. SavePart fills the bytes (3 a pixel, rows in the port's
    // order); RestorePart writes bytes saved so over the same part (only
    // those within the box `within` of it, when given). False, and nothing
    // done, for a context without pixels, a part outside the copy, or
    // bytes of another size.
    bool SavePart(const ZuRect& area, const ZuRect& part, std::vector<unsigned char>& bytes);
    bool RestorePart(const ZuRect& area, const ZuRect& part,
                     const std::vector<unsigned char>& bytes, const ZuRect* within = nullptr);
    // The bytes SavePart kept of part that lie within each of the boxes,
    // box after box, packed (a box's rows of its own width): a drawing put
    // back only where it changes reads and writes those pixels and no
    // others. PackParts makes them from SavePart's bytes (false, and
    // nothing made, for bytes of another size); RestoreParts writes them
    // over the same boxes of the same part, as RestorePart with each box as
    // `within` would (false, and nothing done, for bytes of another size).
    bool PackParts(const ZuRect& area, const ZuRect& part, const std::vector<unsigned char>& bytes,
                   const std::vector<ZuRect>& boxes, std::vector<unsigned char>& packed);
    bool RestoreParts(const ZuRect& area, const ZuRect& part, const std::vector<ZuRect>& boxes,
                      const std::vector<unsigned char>& packed);
    // Takes the band's pixels of the columns from `left` to before `right`
    // and the rows from `bottom` to before `top` (0 the bottom row) into
    // this installed display context's, as they are after every text sent
    // to the band ran. False, and nothing taken, for a context not
    // installed, an area beyond it, or a band without it.
    bool TakeArea(const GSBandContextRef& band, uint32_t left, uint32_t right, uint32_t bottom,
                  uint32_t top);
    // Lays over this installed display context's pixels of that area the
    // drawings a band ran, given the band that drew them on white and the
    // one that drew the same text on black: painting is affine in what lies
    // under it, so each channel becomes black + (white - black) * below /
    // 255, rounded. Where the drawings paint opaquely (every pixel wholly
    // theirs or not touched) that is their pixel where the two agree and
    // the pixel below elsewhere: the pixels one run of this context's text
    // and then the band's would have left. False, and nothing changed, as
    // for TakeArea.
    bool LayArea(const GSBandContextRef& white, const GSBandContextRef& black, uint32_t left,
                 uint32_t right, uint32_t bottom, uint32_t top);
    // The whole context through the port's QuickBlt at (0, 0); false, and
    // nothing copied, for an empty port or one of a depth QuickBlt does not
    // take.
    virtual bool CopyToPort(const ZuGrailPortRef& port);
    // The area of a copy into a port: its place (x, y) in the port and its
    // size, truncated, 0 by 0 for an empty area, and no larger than the
    // context; the pixels come from the context's first columns and rows.
    void GetPortCopyArea(const ZuRect& area, int& x, int& y, int& dx, int& dy) const;

    // The read-back buffer (null before the first ReadBack) and its size.
    const unsigned char* RetBuffer() const { return buffer; }
    unsigned char* RetBuffer() { return buffer; }
    size_t RetBufferSize() const { return buffer_size; }
    int RetNumber() const { return number; }
    // Bytes of one row of the read-back buffer.
    size_t RetRowBytes() const;

    // The number of the installed context (0 before any).
    static int RetInstalledNumber();
    // Saves the installed context's state and pixels and installs none.
    static void Uninstall();
    // How many times a context was installed since the process began.
    static unsigned RetSwitchCount();
    // How many times a context's whole pixels were copied out of the
    // display device or into it since the process began.
    static unsigned RetPixelCopyCount();
    // The print or file job that is open, or null.
    static GSContext* RetOpenJob();

    // Hook: the context's first dx columns of its first dy rows from the
    // bottom, upright (the highest of them to the destination's row y, the
    // bottom row to row y + dy - 1), each row from column x on. 1-bit for a
    // type 1 context, 16-bit (565) for type 5, 15-bit (555) for type 4;
    // nothing for any other type, and nothing written outside the rows.
    void CopyTo1Bit(int x, int y, int width, int height, void* pixels, int pitch) override;
    void CopyTo16Bit(int x, int y, int width, int height, void* pixels, int pitch) override;
    void CopyTo15Bit(int x, int y, int width, int height, void* pixels, int pitch) override;
    void CopyTo24Bit(int x, int y, int width, int height, void* pixels, int pitch) override;
    void CopyTo32Bit(int x, int y, int width, int height, void* pixels, int pitch) override;

    // Escapes a name for a PostScript string: "(" and ")" get a backslash, a
    // backslash becomes "/" for a file name and two backslashes otherwise,
    // and for a file name "%" doubles (Ghostscript reads "%" in output names
    // as a pattern or a pipe). Stops, with a zero, before a character that
    // no longer fits. Answers whether the whole name fitted.
    static bool EscapeName(const char* name, char* out, int size, bool file);

    // Every render job appends to the capture file a comment line with its
    // device's settings ("% render device png16m size 1000 1414 resolution
    // 120.952381 alpha 4") and then, byte for byte, the text it is sent
    // between BeginRender and EndRender; nothing else goes there. The file
    // is the one the environment variable LUMBRA_EXPORT_CAPTURE names, read
    // at the first render job; without it nothing is captured. This call
    // names another file in its place (null or empty: none).
    static void SetCaptureFile(const char* name);

protected:
    void StoreInstance(const ZuStorageRef& storage) override;
    void RestoreInstance(const ZuStorageRef& storage) override;
    // Whether QueueNextText asked for the text now sent; asks no more.
    bool TakeQueueNext()
    {
        const bool was = queue_next;
        queue_next = false;
        return was;
    }

private:
    // CreateContext, or CreateQueryContext when for_query (w and h then
    // only make sure the display device is there).
    bool NewDisplay(uint32_t w, uint32_t h, int view_type, bool for_query);
    bool Running() const;
    bool Run(const char* text);
    // Carries out an erasepage the interpreter still holds back for the
    // installed context.
    static void SettleErase();
    bool IsDisplay() const { return type >= 0 && type <= 5; }
    // The display's rows and columns under part for a copy over area
    // (SavePart, RestorePart); false when there are none.
    // The rows and columns of part (left, top, right, bottom, inclusive)
    // and of each box within it (boxes outside it left out), in the
    // copy's place over area; false when part has none.
    struct PackedBox {
        int x1, y1, x2, y2;
    };
    bool PackedBoxes(const ZuRect& area, const ZuRect& part, const std::vector<ZuRect>& boxes,
                     int& dy, int& left, int& top, int& right, int& bottom,
                     std::vector<PackedBox>& out);
    bool PartRows(const ZuRect& area, const ZuRect& part, int& dy, int& left, int& top, int& right,
                  int& bottom);
    // The context's 24-bit row `row` (0 the bottom row): in the device when
    // its pixels are there, else in its own.
    unsigned char* Row24(int row);
    // All of them, looked up once for a run of rows (each Row24 in the
    // device settles the interpreter's queue, a lock and its release).
    struct Rows24 {
        unsigned char* base = nullptr;
        size_t raster = 0;
        int count = 0;
        unsigned char* operator()(int row) const
        {
            return row >= 0 && row < count ? base + size_t(row) * raster : nullptr;
        }
    };
    Rows24 AllRows24();
    void SavePixels();
    void LoadPixels();
    bool GrowDisplay(uint32_t w, uint32_t h);
    // Whether a context read from bytes may be of that size now: its pixels
    // within what is left of the shared budget, and the display device no
    // larger than the bound or than it already is.
    static bool FitsFromBytes(uint32_t w, uint32_t h);
    // The text that saves the installed context's state. The pixels in
    // the device are saved at once unless `keep`, when the context to be
    // installed needs none (a query context) and they stay where they are.
    static int SaveInstalled(char* text, size_t size, bool keep = false);
    // Row `row` (0 the bottom) in the type's format into `out`.
    void ConvertRow(int row, unsigned char* out);
    // The same, a type 1 context converting only the columns from `from` to
    // before `to` (the others left 0).
    void ConvertRow(int row, unsigned char* out, uint32_t from, uint32_t to);
    // The same from the 24-bit row src (null: a row of nothing).
    void ConvertRow24(const unsigned char* src, unsigned char* out, uint32_t from, uint32_t to);
    void Copy16(int x, int y, int dx, int dy, void* dest, int pitch, bool to555);
    // Ends the open job's save (its name in userdict), graphics state and
    // device; true when the restore ran.
    bool RestoreJob(const char* save);
    bool FinishFile(bool ok);
    static bool EncodingStopped(void* self);
    // The bits per pixel of the port's surface, 0 without one.
    static unsigned PortDepth(const ZuGrailPortRef& port);
    static bool QuickBltTakes(const ZuGrailPortRef& port);
    bool ShowDialog(DWORD flags);
    void FreeMemory();
    // Takes the context's entry out of the interpreter, now or when the
    // open job ends, and makes it no longer the installed one.
    void ForgetEntry();
    // Takes out the entries of released contexts, once no job is open.
    static void ForgetPendingEntries();
    // The interpreter may write the file (or pipe) it is given as output,
    // under the name it opens, until RevokeOutput.
    void PermitOutput(const char* path);
    void RevokeOutput();

    void* device;
    unsigned char* buffer;
    int type;
    int number;
    uint32_t width;
    uint32_t height;
    ZuColorPixel background;

    size_t buffer_size;
    unsigned char* pixels; // own 24-bit rows, bottom row first
    size_t from_bytes;     // bytes of `pixels` counted in the budget of contexts read
    bool job_failed;
    bool stopped = false;
    bool (*stop_check)(void*) = nullptr;
    void* stop_arg = nullptr;
    bool queue_next = false;
    bool query = false;
    int gif_kind; // 0: not GIF; 1 mono, 2 grey, 3 256 colours
    bool print_to_file;
    bool print_file_proposed; // the file is the one the defaults proposed
    bool output_file_failed;
    unsigned output_error = 0;
    PRINTDLGA print_dialog;
    char target[MAX_PATH];
    char temp_render[300];
    char temp_final[300];
    // The output paths permitted to the interpreter: as opened, and with
    // each '%' doubled as an output name writes it (empty when the same).
    char permitted[2][600];
    // The device's settings for the capture's comment line.
    char capture_setup[300];
};
ZU_CLASS_END(GSContext)

// A drawing target in one of the interpreters beside the process's one
// (GSBandLib): a part of a page runs there, on another core, while the
// first interpreter runs the rest, and the rows it drew are then taken into
// the display context they belong to (GSContext::TakeArea). Its device is the size of
// the first interpreter's display device, so that the same text lands on
// the same pixels, counted from the bottom-left corner as there. A port
// sends it text as to any context: queued (QueueNextText) or at once.
ZU_HANDLE(GSBandContext, GSContext)
class GSBandContext : public GSContext {
    ZU_CLASS(GSBandContext, GSContext)
public:
    GSBandContext() = default;
    // The interpreter it runs in (GSBandLib's numbers, 1 at first); taken
    // before the first PrepareRender, which starts it.
    void SetLibNumber(int number) { lib_number = number; }
    // Starts the second interpreter at the first call and sizes its device
    // as the first interpreter's display device is now. False when either
    // cannot be had: the page then runs whole in the first.
    bool PrepareRender() override;
    bool ExecuteText(const char* text, int length) override;
    bool SettleQueued() override;
    int GetOutputLength() override;
    bool ReadOutput(char* buffer, int size) override;
    bool ClearOutput() override;
    // Every text this band is sent from now on runs in the twin's
    // interpreter too, queued as here (its own texts still run in its own
    // alone); the answers and the output are this band's. A null handle
    // ends it. The twin must have none of its own.
    void SetTwin(const GSBandContextRef& other);
    // Row `row` (0 the bottom) of the device once the texts sent ran and an
    // erase still held back was carried out; null outside the device.
    const unsigned char* SettledRow(int row);
    // Bytes of the device's rows that hold pixels (3 a pixel).
    int RetRowPixels() const;

private:
    GSLib* lib = nullptr;
    GSBandContext* twin = nullptr;
    int lib_number = 1;
    bool erase_may_pend = false;
};
ZU_CLASS_END(GSBandContext)

#endif
