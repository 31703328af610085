// GSLib: the program's one door to the Ghostscript interpreter.
//
// One object for the whole process, made by the first start: it loads the
// interpreter's shared library, starts one interpreter instance on the
// display device (24-bit BGR rows, bottom row first, 72 dpi) in its sandbox
// (it reads the fonts folder and the files the binding permits), sends it
// PostScript text, captures what it writes on its standard output (its
// warnings on standard error go to the debugger output),
// and gives the rows of the display device's bitmap. Every call into the
// interpreter is made with the library's global lock held by the caller,
// but for the texts queued (ExecuteQueued): those run on a thread of the
// binding's own, and every other call waits for them first.
#ifndef GHOST_GSLIBMAIN_H
#define GHOST_GSLIBMAIN_H

#include "si/enumfamily.h"

#include <atomic>

class Zuvi_BlockQueue;

// The kinds of display contexts and the depth each gives its readers.
// clang-format off
#define GS_VIEW_TYPE_LIST(X)        \
    X(GS_VIEW_NONE, 0)              \
    X(GS_VIEW_MONO, 1)              \
    X(GS_VIEW_GRAY, 2)              \
    X(GS_VIEW_RGB24, 3)             \
    X(GS_VIEW_RGB16_555, 4)         \
    X(GS_VIEW_RGB16_565, 5)
// clang-format on
ZU_ENUM(GSViewType, GS_VIEW_TYPE_LIST)

// A logical coordinate of the Ghostscript view (a real) and a device pixel
// coordinate (a card).
typedef double GSLogCoord;
typedef unsigned int GSDevCoord;
extern const Zuvi_TypeDef GSLogCoord_type;
extern const Zuvi_TypeDef* const GSLogCoordTypeDef;
extern const Zuvi_TypeDef GSDevCoord_type;
extern const Zuvi_TypeDef* const GSDevCoordTypeDef;
GSLogCoord Zuvi_ValueToGSLogCoord(const ZuValueRef& value);
GSDevCoord Zuvi_ValueToGSDevCoord(const ZuValueRef& value);

struct GSLibApi;

class GSLib {
public:
    // What a permitted path allows (the interpreter's own numbering).
    enum FileAccess { GS_FILE_READING = 0, GS_FILE_WRITING = 1, GS_FILE_CONTROL = 2 };

    // The messages of Callback.
    enum Message {
        GS_MESSAGE_STDIN = 1,  // input wanted: answers 0 (end of input)
        GS_MESSAGE_STDOUT = 2, // output of count bytes: captured
        GS_MESSAGE_DEVICE = 3  // text is a device: opened (count != 0) or closed
    };

    // An instance of GSBandLib's runs beside the process's one.
    explicit GSLib(bool second_instance = false);
    virtual ~GSLib();

    // Starts the interpreter with the argument vector; 0 on success.
    // Already initialised: 1 and "Already initialized", without a call.
    int Init(int argc, char** argv);
    // Runs PostScript text; 0 when it ran. Not initialised: 1 and
    // "GhostScript not initialised". After a PostScript error the answer is
    // the interpreter's error code, and the next text runs afresh.
    int Execute(const char* text, int length);
    // Runs a copy of the text on a thread of the binding's own while the
    // caller goes on (writing the next text, say): the texts queued run in
    // their order, one at a time, as Execute runs them. Every other call of
    // this object first waits for the queued texts to have run, so that
    // what the caller reads (the output, the bitmap) and what it runs next
    // comes after them. Answers false, nothing queued, when not
    // initialised.
    bool ExecuteQueued(const char* text, int length);
    // Waits for the queued texts; answers the first error code of those run
    // since the last call (0 when all ran), and forgets it.
    int TakeQueuedResult();
    // Waits for the queued text that runs, and drops those still waiting
    // unrun (a stopped job's): the first error code is then an error's.
    void DropQueued();
    // The interpreter runs in its sandbox: PostScript reaches no file but
    // its own resources and the paths permitted here, one by one, for the
    // time they are used. False without an instance or when refused.
    bool PermitPath(FileAccess access, const char* path);
    bool RevokePath(FileAccess access, const char* path);
    // The device the interpreter opened last, forgotten once taken.
    void* TakeDevice();
    // Copies the error text; the copy always ends with a zero (at most
    // min(size, 128) bytes in all). Answers 0.
    int GetErrorText(char* buffer, int size);
    void LockDevice(void* device);
    void UnlockDevice(void* device);
    // Row `number` of the display device's bitmap (row 0 is the bottom
    // row); null for another device or a row outside the bitmap.
    void GetBitmapRow(void* device, unsigned char** row, int number);
    // The same for every row at once: the bitmap's bottom row, the bytes
    // from a row to the next and the number of rows (null, 0 and 0 for
    // another device). A run of rows read by GetBitmapRow settles the
    // queue at each.
    void GetBitmapRows(void* device, unsigned char** base, size_t* raster, int* rows);
    int GetOutputLength() const
    {
        Settle();
        return output_length;
    }
    // False when size is smaller than the captured output (which stays);
    // otherwise copies it all, adds a zero when there is room, and empties
    // the capture.
    bool ReadOutput(char* buffer, int size);
    bool ClearOutput();
    int Callback(int message, char* text, unsigned long count);

    bool IsInitialised() const
    {
        Settle();
        return initialised;
    }
    int RetLastResult() const
    {
        Settle();
        return last_result;
    }
    // The display device while it is open (null before and after), its size
    // in pixels and the bytes from one row to the next.
    void* RetDisplayDevice() const
    {
        Settle();
        return display_device;
    }
    int RetDisplayWidth() const
    {
        Settle();
        return display_width;
    }
    int RetDisplayHeight() const
    {
        Settle();
        return display_height;
    }
    int RetDisplayRaster() const
    {
        Settle();
        return display_raster;
    }
    unsigned RetLockCount() const
    {
        Settle();
        return lock_count;
    }
    // How many texts were run since the start (each a call into the
    // interpreter).
    unsigned long RetRunCount() const
    {
        Settle();
        return run_count;
    }

    // Called by the display device (through the binding's callbacks).
    void NoteDisplaySize(void* device, int width, int height, int raster, unsigned char* image);
    // Called by the binding's standard-error callback when the error
    // handler of the running text reports the error it caught.
    void NoteCaughtError(int code) { caught_error = code != 0 ? code : -1; }
    // Called by the same callback, and by Callback, with what the
    // interpreter writes; kept while Init runs (the cause of a start that
    // fails).
    void NoteErrorText(const char* text, int length);
    // What the interpreter wrote on its standard output and error while the
    // last Init ran, its line ends turned into spaces and trimmed (at most 511
    // bytes): the cause, in its own words, of a start that failed ("Fontmap
    // entry for X ends prematurely!  Giving up."). Empty when it wrote
    // nothing.
    const char* RetStartMessage() const { return start_message; }

    // Takes out of the font map the files a font's opening would wait on
    // or could not read: each file the map names that is, or may be found
    // on the interpreter's search path as, something other than a regular
    // file (a named pipe, a device, a socket, a folder), and each such
    // entry of the font resources' folder. An entry keeps its other
    // files; one left with none goes, and a font asked by its name is then
    // drawn in the interpreter's substitute. The files so left out are
    // kept in ".zuvi.oddfiles" of userdict (the file names as keys), which
    // the font list reads before it opens a file. Run by Init, and by
    // whoever is about to open the fonts' files after the map may have
    // changed; the captured output is kept. False when the interpreter
    // could not be asked.
    bool LeaveOutOddFontFiles();

    GSLib(const GSLib&) = delete;
    GSLib& operator=(const GSLib&) = delete;

private:
    struct Chunk {
        Chunk* next;
        int length;
        char bytes[1];
    };

    // Execute's work, on the caller's thread or the queue's.
    int Run(const char* text, int length);
    // Waits until every queued text has run and the queue's thread is
    // gone. Never on that thread (the interpreter's callbacks run there).
    void Settle() const;
    static void RunQueued(void* lib, const char* text, size_t n);

    void SetError(const char* format, int value);
    bool Load();
    void Stop();
    int BeginRun();

    char error_text[128];
    char start_message[512];
    size_t start_message_length = 0;
    bool starting = false;
    bool initialised;
    int last_result;
    int caught_error;
    void* device;
    Chunk* output_head;
    Chunk* output_tail;
    int output_length;

    // The binding's side of the interpreter.
    GSLibApi* api;
    void* instance;
    void* display_device;
    unsigned char* display_image;
    int display_width;
    int display_height;
    int display_raster;
    unsigned lock_count;
    unsigned long run_count = 0;

    // The queued texts with the thread that runs them (one per batch: it
    // ends when the queue is settled), and the first error code of the
    // batch.
    Zuvi_BlockQueue* queue;
    int queue_result = 0;
    // While DropQueued waits: the texts taken from the queue are dropped.
    std::atomic<bool> dropping{false};
    bool second;
};

// The process's interpreter: made and started by the first call (null when
// that start failed; the object stays, not initialised). Later calls answer
// the object whatever its start gave.
GSLib* StartGhostscript();
// The object, null before the first start.
GSLib* GSRetLib();
// Starts the interpreter once and answers whether a start answered an
// object: the contexts and the port call it before they need the
// interpreter.
bool GSLazyStart();
// Why the process's interpreter could not start: its own message
// (GSLib::RetStartMessage), or the binding's error text when it wrote
// none. Null while no start was made or when the start succeeded. It does
// not start the interpreter, but waits for a start begun early.
const char* GSStartFailure();
// Begins that start on a thread of its own and returns at once, so that the
// interpreter's long set-up runs while the caller does other work (the
// program's windows, a document's reading). The first call that needs the
// interpreter (any of the three above) waits for it and then answers as
// if it had started it. Does nothing once a start was made or begun.
void GSStartEarly();
// Begins loading the interpreter's library (with the sixty-odd libraries it
// needs) on a thread of its own and returns at once. It needs none of the
// library's services, so a program calls it first, before they start. The
// early start and the first start wait for the load to end; mapping that
// many libraries beside other work slows both, so the caller's own work
// follows it rather than running beside it. Does nothing once a load, a
// start or an early start was made or begun.
void GSLoadEarly();
// The interpreters beside the process's one, numbered from 1 to
// GS_BAND_LIBS, for work that runs beside the first one's on other cores.
// Each is started as the process's one is (its own display device, 72 dpi,
// in the same sandbox) at its first call, and shares nothing with the
// others: its texts, output and bitmap are its own, and its queued texts
// run on a thread of its own. Null for a number outside them and when it
// cannot start (the process's interpreter did not, or this one failed:
// later calls answer null too, without trying again).
constexpr int GS_BAND_LIBS = 3;
GSLib* GSBandLib(int number);
// Starts the interpreters numbered 1..count not tried yet, one after the
// other on a thread of their own, while the caller goes on; GSBandLib
// waits for them.
void GSStartBandLibs(int count);
// Stops the band interpreters started that no GSBandLib answered yet (a
// start begun on the chance that a big page comes), letting their memory
// go; a later start or GSBandLib starts them again. Those answered stay:
// a context may hold them. Waits for a start still running; answers how
// many it stopped.
int GSStopUntakenBandLibs();
// How many band interpreters run that no GSBandLib answered yet; waits for
// a start still running.
int GSUntakenBandLibs();
// The argument vector of the start (the library's directory in the two
// include folders); `storage` keeps the texts.
int GSBuildArguments(char** argv, int max, char* storage, int storage_size);

#endif
