/*
 * Builds a small question window once, then reuses it for one message after another. Create makes
 * the window and its views, Setup chooses the name, icon, labels and keys, and Open fits the text
 * to the two lines and shows the window, so the calls must come in that order. A click on a button
 * runs a handler found by name, which goes through Answer to close the window and report the
 * matching atom. The helpers at the top shorten a line by measuring it in the font of its own
 * view.
 */
#include "app/questiondlg.h"

#include "app/commands.h"
#include "si/app.h"
#include "si/atom.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/key.h"
#include "si/memzone.h"
#include "si/rtclass.h"
#include "si/textstyle.h"

#include <string>

ZU_IMPLEMENT_CLASS(CQuestionDlg, "app/questiondlg", ZU_CLASS_NOT_STORED)

ZuAtomRef CQuestionDlg::notify_button1;
ZuAtomRef CQuestionDlg::notify_button2;
ZuAtomRef CQuestionDlg::notify_button3;

// These strings are the names observers bind to, and each is tied here to the static atom that the
// matching click handler reports.
ZU_EXPORT_NOTIFY(CQuestionDlg, button1, "notify_button1", &CQuestionDlg::notify_button1)
ZU_EXPORT_NOTIFY(CQuestionDlg, button2, "notify_button2", &CQuestionDlg::notify_button2)
ZU_EXPORT_NOTIFY(CQuestionDlg, button3, "notify_button3", &CQuestionDlg::notify_button3)
ZU_EXPORT_ACTOR(CQuestionDlg, OnClose)
ZU_EXPORT_ACTOR(CQuestionDlg, OnClickButton1)
ZU_EXPORT_ACTOR(CQuestionDlg, OnClickButton2)
ZU_EXPORT_ACTOR(CQuestionDlg, OnClickButton3)
ZU_EXPORT_NOTIFY(CQuestionDlg, OnClose, "OnClose", nullptr)
ZU_EXPORT_NOTIFY(CQuestionDlg, OnClickButton1, "OnClickButton1", nullptr)
ZU_EXPORT_NOTIFY(CQuestionDlg, OnClickButton2, "OnClickButton2", nullptr)
ZU_EXPORT_NOTIFY(CQuestionDlg, OnClickButton3, "OnClickButton3", nullptr)

namespace {

// Only the type is set; the rest of the key stays as ZuKey's constructor leaves it.
ZuKey KeyOfKind(ZuKeyType type)
{
    ZuKey key;
    key.type = type;
    return key;
}

// Where a word starts: a cut there shows no part of a word.
bool StartsWord(const std::string& text, size_t at)
{
    // Both ends of the text count as word starts, which also keeps text[at - 1] within bounds.
    if (at == 0 || at >= text.size())
        return true;
    const char before = text[at - 1];
    return before == ' ' || before == '-' || before == '_' || before == '/';
}

// Shortens one line of text to a width, measured in the given font. Positions are byte offsets,
// and as ISO 8859-1 has one byte per character, a cut cannot split a character.
class LineFit {
public:
    LineFit(const ZuGrailFontRef& font, double room) : font(font), room(room) {}

    bool Fits(const std::string& text) const
    {
        return font->ComputeTextWidth(ZuStringRef(text.c_str())) <= room;
    }

    // The first cut from `from` on, before `limit`, after which the text
    // fits behind `head` and "...": moved on to the next word's start
    // before `limit` when it falls inside a word, and kept there only when
    // no word starts in what is shown. npos when no cut fits.
    size_t Cut(const std::string& head, const std::string& text, size_t from, size_t limit) const
    {
        for (size_t cut = from; cut < limit; ++cut) {
            if (!Fits(head + kDots + text.substr(cut)))
                continue;
            // Moving on to a later word only shortens what is shown. With "abc def" and a first
            // fitting cut at 2, the result is 4, so "def" is shown rather than "c def".
            for (size_t word = cut; word < limit; ++word)
                if (StartsWord(text, word))
                    return word;
            return cut;
        }
        return std::string::npos;
    }

    // The line as it is shown: whole when it fits. Where it shows the
    // path, the path gives up its first folders for "..." (the words
    // before it, the file's own name and what follows stay whole); a name
    // too long even alone shows its end. Any other line shows its end
    // after "...". A cut falls between words wherever one can.
    std::string Shown(const std::string& text, const std::string& path) const
    {
        if (Fits(text))
            return text;
        const size_t at = path.empty() ? std::string::npos : text.find(path);
        if (at != std::string::npos) {
            const std::string head = text.substr(0, at);
            const size_t end = at + path.size();
            // Each round drops one more folder and stops at the first result that fits, so as much
            // of the path as possible stays. The search starts after the path's first character,
            // since cutting at a leading slash would drop nothing. "Le fichier
            // /home/a/plan.lumbra" is tried as "Le fichier .../a/plan.lumbra", then as "Le fichier
            // .../plan.lumbra". A failed find gives npos, the largest size_t, which ends the loop.
            for (size_t slash = text.find('/', at + 1); slash < end;
                 slash = text.find('/', slash + 1)) {
                const std::string shown = head + kDots + text.substr(slash);
                if (Fits(shown))
                    return shown;
            }
            const size_t last = path.rfind('/');
            // Turns an offset within the path into one within the text: the character after the
            // last slash, or the path's start when it has no slash.
            const size_t name = last == std::string::npos ? at : at + last + 1;
            const size_t cut = Cut(head, text, name, end);
            if (cut != std::string::npos)
                return head + kDots + text.substr(cut);
        }
        // Reached without a path in this line, or when even the end of the file's name does not
        // fit beside the other words. The cut starts at 1 because the whole text is already known
        // to be too wide; if nothing fits, the dots stand alone.
        const size_t cut = Cut(std::string(), text, 1, text.size());
        return cut != std::string::npos ? kDots + text.substr(cut) : std::string(kDots);
    }

private:
    // ISO 8859-1 has no ellipsis.
    static constexpr const char* kDots = "...";
    ZuGrailFontRef font;
    double room;
};

std::string Latin(const ZuStringRef& text)
{
    const char* latin = text.IsValid() ? text->AccessLatin() : nullptr;
    return latin != nullptr ? latin : "";
}

// The text as the line shows it.
ZuStringRef Fitted(const ZuTextTagRef& line, const ZuStringRef& text, const ZuStringRef& path)
{
    // The room is the view's own width, so Create must have sized the line first. Without a font
    // nothing can be measured and the text is returned uncut.
    const ZuGrailFontRef& font = line->RetFont();
    double width = 0, height = 0;
    line->GetSize(width, height);
    if (font.IsInvalid() || text.IsInvalid())
        return text;
    return ZuStringRef(LineFit(font, width).Shown(Latin(text), Latin(path)).c_str());
}

} // namespace

bool CQuestionDlg::Create(int x, int y)
{
    if (window.IsValid())
        return false;
    window = ZuNew<ZuWindow>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    ZuWinStyle style;
    style.SetBit(0);
    style.SetBit(ZU_WINSTYLE_CLOSE_BUTTON);
    style.SetBit(ZU_WINSTYLE_TOOL);
    window->SetStyle(style);
    window->SetTitle(ZuStringRef("Question"));
    // The corners are inclusive, hence 361 and 85 for a box of 362 by 86.
    window->SetWindowBox(ZuRect(x, y, x + 361, y + 85));

    icon = ZuNew<ZuIcon>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    icon->SetOrigin(10, 10);
    icon->SetSize(32, 32);
    icon->SetParent(window);

    const ZuTextStyle centred(ZU_TEXT_HPOS_CENTER, ZU_TEXT_VPOS_CENTER);
    ZuTextTagRef* lines[2] = {&first_line, &second_line};
    for (int i = 0; i < 2; ++i) {
        ZuTextTagRef& line = *lines[i];
        line = ZuNew<ZuTextTag>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
        line->SetOrigin(52, 10 + 16 * i);
        line->SetSize(300, 16);
        line->SetTextStyle(centred);
        line->SetParent(window);
    }

    CButtonRef* buttons[3] = {&button1, &button2, &button3};
    // These names must match the exported handlers above, as the buttons find them by string.
    const char* handlers[3] = {"OnClickButton1", "OnClickButton2", "OnClickButton3"};
    for (int i = 0; i < 3; ++i) {
        // Buttons start at 81, 151 and 221, each 60 wide with gaps of 10. The row is 200 wide,
        // which leaves 81 on either side of the 362.
        NewIconButton(*buttons[i], window, 81 + 70 * i, 52, 60, 24, -1, -1);
        if (buttons[i]->IsValid())
            (*buttons[i])
                ->AttachObserver(ZuObjectRef(this), ZuControl::notify_clicked,
                                 ZuAtomRef(handlers[i]), 0);
    }
    return true;
}

bool CQuestionDlg::Setup(const ZuStringRef& new_name, const ZuStringRef& icon_name,
                         const ZuStringRef& label1, const ZuStringRef& label2,
                         const ZuStringRef& label3, int default_button, int cancel_button)
{
    name = ZuNew<ZuString>(Zuvi_app_zone, __LINE__, ZU_SRC_FILE);
    if (new_name.IsValid())
        name->SetString(new_name, 0);
    if (icon.IsValid() && icon_name.IsValid())
        icon->Initialise(ZuAtomRef(icon_name), true);

    CButtonRef* buttons[3] = {&button1, &button2, &button3};
    const ZuStringRef* labels[3] = {&label1, &label2, &label3};
    for (int i = 0; i < 3; ++i) {
        CButtonRef& button = *buttons[i];
        if (button.IsInvalid())
            continue;
        if (labels[i]->IsValid()) {
            // Puts back a button that an earlier Setup with a null label had taken out.
            button->SetParent(window);
            button->SetText(*labels[i], ZuTextStyle::none, true);
        } else {
            button->SetParent(ZuViewNull);
        }
    }
    // The index counts from 0, so 0 means button1; a value outside 0..2, such as -1, sets no
    // default.
    if (default_button >= 0 && default_button <= 2 && buttons[default_button]->IsValid()) {
        (*buttons[default_button])->SetKeyAlt(KeyOfKind(ZU_KEY_RETURN));
        SetViewOn(*buttons[default_button], 1);
    }
    if (cancel_button >= 0 && cancel_button <= 2 && buttons[cancel_button]->IsValid())
        (*buttons[cancel_button])->SetKeyAlt(KeyOfKind(ZU_KEY_ESCAPE));
    if (window.IsValid())
        window->Display(true);
    return true;
}

void CQuestionDlg::SetTitle(const ZuStringRef& title)
{
    if (window.IsValid())
        window->SetTitle(title);
}

void CQuestionDlg::Open(ZuWindowRef parent, const ZuStringRef& text, const ZuStringRef& path)
{
    // Create makes the lines together with the window and Delete drops them together, so this one
    // test covers the lines too.
    if (window.IsInvalid())
        return;
    ZuStringRef first(""), second("");
    if (text.IsValid()) {
        unsigned p = 0;
        if (text->Find(ZuStringRef("\n"), p, 1)) {
            text->MakeLeft(p, first);
            // Leaves out the newline itself: for "Save?\nplan", 10 characters with p at 5, the
            // second line gets the last 4. Any further newline stays in the second line.
            text->MakeRight(text->CharacterCount() - p - 1, second);
        } else {
            first = text;
        }
    }
    // Both lines are set on every call, so a one-line or null text clears what the previous
    // message left. The path matters only to the line that contains it.
    first_line->SetText(Fitted(first_line, first, path));
    second_line->SetText(Fitted(second_line, second, path));
    window->Open();
    window->Display(false);
    window->ShowNormal();
    window->ActivateAsFrontWindow(true);
    window->SetModalWindowParent(parent);
}

void CQuestionDlg::Close()
{
    // The window and its views are kept, so the same box can be opened again without another
    // Create.
    if (window.IsValid())
        window->Close();
}

ZuAtomRef CQuestionDlg::RetUserName()
{
    // Null until Setup has given a name, so observers that bind by name depend on Setup.
    return name.IsValid() ? ZuAtomRef(name) : ZuAtomRef();
}

void CQuestionDlg::Delete()
{
    // A button taken out by a null label is not in the window's tree, so
    // the window's end does not take it along.
    CButtonRef* buttons[3] = {&button1, &button2, &button3};
    // Must run while the buttons are still held and the window still exists, because the parent
    // tells which buttons the window will not take along. A box set up with two labels has button3
    // deleted here.
    for (CButtonRef* b : buttons)
        if (b->IsValid() && (*b)->RetParent().IsInvalid())
            (*b)->Delete();
    if (window.IsValid())
        window->Kill();
    window = ZuWindowRef();
    name = ZuStringRef();
    icon = ZuIconRef();
    first_line = ZuTextTagRef();
    second_line = ZuTextTagRef();
    for (CButtonRef* b : buttons)
        *b = CButtonRef();
    ZuObject::Delete();
}

bool CQuestionDlg::Answer(const ZuAtomRef& event)
{
    // The box is closed before the report is queued, so an observer that receives the answer finds
    // it closed and may open it for the next question.
    Close();
    ZuApp::Current()->ReportAsync(ZuObjectRef(this), event);
    return true;
}

bool CQuestionDlg::OnClose()
{
    // Does not go through Answer, so none of the three button notifications is reported.
    Close();
    return true;
}

bool CQuestionDlg::OnClickButton1()
{
    return Answer(notify_button1);
}

bool CQuestionDlg::OnClickButton2()
{
    return Answer(notify_button2);
}

bool CQuestionDlg::OnClickButton3()
{
    return Answer(notify_button3);
}
