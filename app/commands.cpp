/*
 * Turns tables of menu rows into menus and keeps the resulting command factories in one dictionary
 * under their command names. CreateMenuBar and CreateMenu go through BuildMenu and FillLevel,
 * which make a factory for each row and register those that have a command. SetCommandIcon,
 * SetCommandCheck and EnableCommand later find a factory by that name, so a menu must have been
 * built before they can change its rows. The last two also change the toolbar button whose view
 * name is "Toolbar" followed by the command. The remaining helpers make boxes, icon buttons and
 * hidden key holders for the windows.
 */
#include "app/commands.h"

#include "si/boxview.h"

#include <cstdio>

#include "si/app.h"
#include "si/atompath.h"
#include "si/boxview.h"
#include "si/classfactory.h"
#include "si/control.h"
#include "si/icon.h"
#include "si/key.h"
#include "si/memzone.h"
#include "si/string.h"

namespace {

const char kSource[] = "commands";

// Rows use labels in ISO 8859-1, as every text the library shows.
const MenuRecord kEnd = {kIconNeutral, nullptr, nullptr, nullptr};
// The empty label marks a separator, while a null label ends the table. A null label here would
// cut the menu off at this row.
#define SEPARATOR                          \
    {                                      \
        kIconNeutral, "", nullptr, nullptr \
    }

// The last column is the name under which a row's factory is registered. The toolbar table and the
// calls that enable or check a command use the same spelling, so a name must be changed everywhere
// at once.
const MenuRecord kFileMenu[] = {
    {138, "Nouveau", nullptr, "FileNew"},
    {139, "Ouvrir...", nullptr, "FileOpen"},
    {140, "Enregistrer...", nullptr, "FileSave"},
    {141, "Enregistrer sous...", nullptr, "FileSaveAs"},
    SEPARATOR,
    {142, "Imprimer...", nullptr, "FilePrint"},
    {144, "Exporter...", nullptr, "FileExport"},
    SEPARATOR,
    {130, "Quitter", nullptr, "FileQuit"},
    kEnd,
};

// The undo and redo rows are also reachable by key, through AddUndoRedoKeys, which reports to its
// observer directly and not through these commands.
const MenuRecord kEditMenu[] = {
    {133, "Annuler", nullptr, "Undo"},
    {134, "Refaire", nullptr, "Redo"},
    SEPARATOR,
    {135, "Couper", nullptr, "ClipboardCut"},
    {136, "Copier", nullptr, "ClipboardCopy"},
    {137, "Coller", nullptr, "ClipboardPaste"},
    SEPARATOR,
    {83, "Entrer", nullptr, "GroupGoIn"},
    {84, "Sortir", nullptr, "GroupGoOut"},
    SEPARATOR,
    {80, "Dupliquer", nullptr, "DuplicateSelected"},
    {71, "Supprimer", nullptr, "DeleteSelected"},
    {70, "Terminer", nullptr, "EndSelected"},
    kEnd,
};

const MenuRecord kObjectsMenu[] = {
    {96, "Avant plan", nullptr, "SelectSendToFront"},
    {98, "Vers l'avant", nullptr, "SelectMoveToFront"},
    {99, "Vers l'arri\xE8re", nullptr, "SelectMoveToBack"},
    {97, "Arri\xE8re plan", nullptr, "SelectSendToBack"},
    SEPARATOR,
    {93, "Miroir horizontal", nullptr, "SelectMirrorX"},
    {94, "Miroir vertical", nullptr, "SelectMirrorY"},
    SEPARATOR,
    {107, "1/4 de tour", nullptr, "SelectRotate90"},
    {108, "1/2 tour", nullptr, "SelectRotate180"},
    {109, "3/4 de tour", nullptr, "SelectRotate270"},
    SEPARATOR,
    {81, "Grouper", nullptr, "SelectGroup"},
    {82, "S\xE9parer", nullptr, "SelectUngroup"},
    kEnd,
};

// Stands before the view menu, which opens it as a submenu. The last label is written in pieces
// because a hexadecimal escape takes in every hexadecimal digit that follows: \xE9 directly before
// "c" would be read as \xE9c. The icon labels further down are split for the same reason.
const MenuRecord kGlassMenu[] = {
    {76, "Loupe minimale", nullptr, "GlassMin"},
    {75, "Loupe 100%", nullptr, "Glass100"},
    {77, "Loupe maximale", nullptr, "GlassMax"},
    SEPARATOR,
    {73, "Loupe sur page", nullptr, "GlassPage"},
    {74, "Loupe sur s\xE9lection", nullptr, "GlassSel"},
    SEPARATOR,
    {89,
     "Loupe pr\xE9"
     "c\xE9"
     "dente",
     nullptr, "GlassPrev"},
    kEnd,
};

// The three switch rows start off; SetCommandCheck changes their picture.
const MenuRecord kViewMenu[] = {
    {79, "R\xE9glages...", nullptr, "ChangeSetup"},
    SEPARATOR,
    {kIconOff, "Grille", nullptr, "SwapGrid"},
    {kIconOff, "Brouillon", nullptr, "SwapOutline"},
    {kIconOff, "Propri\xE9t\xE9s", nullptr, "SwapProperty"},
    SEPARATOR,
    {130, "Loupe", kGlassMenu, nullptr},
    kEnd,
};

const MenuRecord kHelpMenu[] = {
    {130, "Trace debug", nullptr, "Debug"},
    SEPARATOR,
    {143, "A propos de...", nullptr, "About"},
    kEnd,
};

#undef SEPARATOR

// Returned as a changeable reference, so that RegisterCommand can put a dictionary into the handle
// and ReleaseCommandDictionary can empty it. Being local to the function, the handle exists as
// soon as anyone asks for it, whatever the order in which static objects are set up.
ZuDictRef& CommandDictionary()
{
    static ZuDictRef dictionary;
    return dictionary;
}

// A list that keeps the rows in table order, separators included.
ZuListRef NewLevelList()
{
    ZuListRef list = ZuNew<ZuList>(nullptr, __LINE__, kSource);
    list->SetInsertMode(false);
    return list;
}

// Fills list with the factories of one level (an empty handle for each
// separator). A row with a submenu gets the factories of its level as
// children: the menu bar opens its submenus from them.
void FillLevel(const MenuRecord* rows, const ZuObjectRef& target, const ZuListRef& list)
{
    // The null label is the sole end mark, so a table without kEnd would be read past its end. The
    // function calls itself for submenus: a table must not lead back to itself.
    for (const MenuRecord* row = rows; row->label != nullptr; ++row) {
        if (row->label[0] == '\0') {
            // The separator takes its own place in the list, so the positions in the list match
            // the rows of the table.
            list->PushTail(ZuCommandFactoryRef());
            continue;
        }
        ZuCommandFactoryRef factory = ZuNew<ZuCommandFactory>(nullptr, __LINE__, kSource);
        factory->SetText(ZU_TEXTVER_NORMAL, ZuStringRef(row->label));
        // The titles in MenuTable carry -1 and so stay without a picture.
        if (row->icon != -1)
            factory->SetIcon(ZuAtomRef(IconImageName(row->icon)));
        if (row->submenu != nullptr) {
            ZuListRef children = NewLevelList();
            // The submenu gets the same target, so commands at every depth go to one object. Its
            // list is filled before it is handed over as the children of this row.
            FillLevel(row->submenu, target, children);
            factory->SetChildFactories(children);
        }
        // A row that just opens a submenu, such as "Loupe", has no command and gets an empty path.
        factory->Initialise(ZuAtomPathRef(), target,
                            row->command != nullptr ? ZuAtomPathRef(row->command) : ZuAtomPathRef(),
                            true, true);
        // The dictionary and the menu list hold the same factory. That is how a later SetEnable or
        // SetIcon, made through the name, reaches the row in the menu.
        if (row->command != nullptr)
            RegisterCommand(ZuAtomRef(row->command), factory);
        list->PushTail(factory);
    }
}

// Fills list as well as returning the menu: whatever handle the caller had in it is replaced. The
// rows go to target, while parent is the view the menu belongs to. The two layouts of the public
// functions differ just in the value passed here.
ZuMenuRef BuildMenu(const MenuRecord* rows, const ZuObjectRef& target, const ZuViewRef& parent,
                    ZuMenuLayoutStyle layout, ZuListRef& list)
{
    ZuMenuRef menu = ZuNew<ZuMenu>(nullptr, __LINE__, kSource);
    list = NewLevelList();
    // Must come before Initialise, which is given the list of finished factories.
    FillLevel(rows, target, list);
    menu->Initialise(list, layout, ZU_MENU_POPUP_AUTO, ZU_MENU_ALIGN_BEGIN, ZU_MENU_BORDER_3D,
                     parent, ZuStringRef(), ZuViewArchitectRef());
    return menu;
}

} // namespace

// The titles of the menu bar. They have a submenu and no command, so none of them enters the
// dictionary, but the commands below them do.
const MenuRecord MenuTable[] = {
    {-1, "Fichier", kFileMenu, nullptr},   {-1, "Edition", kEditMenu, nullptr},
    {-1, "Objets", kObjectsMenu, nullptr}, {-1, "Vue", kViewMenu, nullptr},
    {-1, "Aide", kHelpMenu, nullptr},      {-1, nullptr, nullptr, nullptr},
};

// Each command here also occurs in a menu table. The pictures agree with the menu except for
// SwapGrid and SwapOutline: their menu rows show the on or off picture, while the buttons keep 88
// and 86 and show their state by being pressed in or not. A gap or end row has no command, so the
// number must be tested before the name is used.
const ToolbarRecord ToolbarTable[] = {
    {138, "FileNew"},
    {139, "FileOpen"},
    {140, "FileSave"},
    {kToolbarGap, nullptr},
    {142, "FilePrint"},
    {144, "FileExport"},
    {kToolbarGap, nullptr},
    {135, "ClipboardCut"},
    {136, "ClipboardCopy"},
    {137, "ClipboardPaste"},
    {kToolbarGap, nullptr},
    {133, "Undo"},
    {134, "Redo"},
    {kToolbarGap, nullptr},
    {96, "SelectSendToFront"},
    {98, "SelectMoveToFront"},
    {99, "SelectMoveToBack"},
    {97, "SelectSendToBack"},
    {kToolbarGap, nullptr},
    {88, "SwapGrid"},
    {86, "SwapOutline"},
    {kToolbarGap, nullptr},
    {75, "Glass100"},
    {73, "GlassPage"},
    {74, "GlassSel"},
    {89, "GlassPrev"},
    {kToolbarEnd, nullptr},
};

// Labels kept as the program has always shown them, typos included.
const char* const IconLabelTable[kIconCount + 1] = {
    /*   0 */ "Dessiner",
    /*   1 */ "Modifier",
    /*   2 */ "Voir",
    /*   3 */ "Loupe grossissante",
    /*   4 */
    "Loupe r\xE9"
    "ductrice",
    /*   5 */ "Main pour glisser",
    /*   6 */ "S\xE9lection",
    /*   7 */ "Edition",
    /*   8 */ "Modifier",
    /*   9 */ "Editer",
    /*  10 */ "Droite",
    /*  11 */ "Rectangle",
    /*  12 */ "Courbes de B\xE9zier",
    /*  13 */ "Polygone quelconque",
    /*  14 */ "Polygone r\xE9gulier",
    /*  15 */
    "Fl\xE8"
    "che",
    /*  16 */ "Ligne de texte",
    /*  17 */ "Image",
    /*  18 */ "Arc",
    /*  19 */ "Pav\xE9 de texte",
    /*  20 */ "",
    /*  21 */ "",
    /*  22 */ "",
    /*  23 */ "",
    /*  24 */ "",
    /*  25 */ "",
    /*  26 */ "",
    /*  27 */ "",
    /*  28 */ "",
    /*  29 */ "",
    /*  30 */ "Attributs",
    /*  31 */ "Collections",
    /*  32 */ "Trait",
    /*  33 */ "Int\xE9rieur",
    /*  34 */ "Ombre",
    /*  35 */ "Forme",
    /*  36 */ "Mise en page",
    /*  37 */ "Tout",
    /*  38 */ "Echantillons",
    /*  39 */ "",
    /*  40 */ "Trait simple",
    /*  41 */ "Trait fantaisie",
    /*  42 */ "",
    /*  43 */ "",
    /*  44 */ "",
    /*  45 */ "Police PostScript",
    /*  46 */ "Police TrueType",
    /*  47 */ "",
    /*  48 */ "",
    /*  49 */ "",
    /*  50 */ "Rouge Vert Bleu",
    /*  51 */ "Cyan Magenta Jaune Noir",
    /*  52 */ "Teinte Saturation Intensit\xE9",
    /*  53 */ "Niveau de gris",
    /*  54 */ "Liste de couleurs",
    /*  55 */ "",
    /*  56 */ "",
    /*  57 */ "",
    /*  58 */ "Polygone",
    /*  59 */ "Etoile",
    /*  60 */ "Uni",
    /*  61 */ "D\xE9grad\xE9",
    /*  62 */ "Hachures",
    /*  63 */ "Damier",
    /*  64 */
    "Sp\xE9"
    "cial",
    /*  65 */ "",
    /*  66 */
    "Pas de fl\xE8"
    "che",
    /*  67 */
    "Fl\xE8"
    "che triangulaire",
    /*  68 */
    "Fl\xE8"
    "che ronde",
    /*  69 */
    "Fl\xE8"
    "che d'architecte",
    /*  70 */ "Terminer",
    /*  71 */ "Supprimer",
    /*  72 */ "Ferm\xE9",
    /*  73 */ "Loupe sur page",
    /*  74 */ "Loupe sur s\xE9lection",
    /*  75 */ "Loupe 100%",
    /*  76 */ "Loupe min",
    /*  77 */ "Loupe max",
    /*  78 */ "Propri\xE9t\xE9s",
    /*  79 */ "R\xE9glages",
    /*  80 */ "Dupliquer",
    /*  81 */ "Grouper",
    /*  82 */ "S\xE9parer",
    /*  83 */ "Entrer",
    /*  84 */ "Sortir",
    /*  85 */ "S\xE9lectionner",
    /*  86 */ "Brouillon",
    /*  87 */ "Cadres",
    /*  88 */ "Grille magn\xE9tique",
    /*  89 */
    "Loupe pr\xE9"
    "c\xE9"
    "dente",
    /*  90 */ "Zoom",
    /*  91 */ "Rotation",
    /*  92 */
    "D\xE9"
    "formation droite",
    /*  93 */ "Miroir horizontal",
    /*  94 */ "Miroir vertical",
    /*  95 */
    "D\xE9"
    "formation courbe",
    /*  96 */ "Avant-plan",
    /*  97 */ "Arri\xE8re-plan",
    /*  98 */ "Vers l'avant",
    /*  99 */ "Vers l'arri\xE8re",
    /* 100 */ "Ajouter point",
    /* 101 */ "Supprimer point",
    /* 102 */ "Sym\xE9trique",
    /* 103 */ "Lisse",
    /* 104 */ "Anguleux",
    /* 105 */ "Droite",
    /* 106 */ "Courbe",
    /* 107 */ "1/4 de tour",
    /* 108 */ "1/2 tour",
    /* 109 */ "3/4 de tour",
    /* 110 */ "Pointu",
    /* 111 */ "Biseaut\xE9",
    /* 112 */ "Arrondi",
    /* 113 */ "Creux",
    /* 114 */ "Carr\xE9",
    /* 115 */
    "Sp\xE9"
    "cial",
    /* 116 */ "Ombre en haut \xE0 gauche",
    /* 117 */ "Ombre en haut \xE0 droite",
    /* 118 */ "Ombre en bas \xE0 gauche",
    /* 119 */ "Ombre en bas \xE0 droite",
    /* 120 */ "Pas d'ombre",
    /* 121 */ "Stretch\nObjets \xE9lastiques",
    /* 122 */ "Ajuster\nAjuster l'\xE9paisseur des traits",
    /* 123 */ "",
    /* 124 */ "",
    /* 125 */ "",
    /* 126 */ "",
    /* 127 */ "",
    /* 128 */ "",
    /* 129 */ "",
    /* 130 */ "",
    /* 131 */ "D\xE9sactiv\xE9",
    /* 132 */ "Activ\xE9",
    /* 133 */ "Annuler",
    /* 134 */ "Refaire",
    /* 135 */ "Couper",
    /* 136 */ "Copier",
    /* 137 */ "Coller",
    /* 138 */ "Nouveau",
    /* 139 */ "Ouvrir",
    /* 140 */ "Enregistrer",
    /* 141 */ "Enregistrer sous",
    /* 142 */ "Imprimer",
    /* 143 */ "A propos de",
    /* 144 */ "Exporter",
    /* 145 */ "Importer",
    /* 146 */ "",
    /* 147 */ "",
    /* 148 */ "",
    /* 149 */ "",
    /* 150 */ "Pages",
    /* 151 */ "Calques",
    /* 152 */ "Main pour glisser",
    /* 153 */ "R\xE8glages",
    /* 154 */ "Loupe grossissante",
    /* 155 */ "",
    /* 156 */ "Fen\xEAtre premanante",
    /* 157 */
    "Pr\xE9"
    "c\xE9"
    "dent",
    /* 158 */ "Suivant",
    /* 159 */ "Propri\xE9t\xE9s",
    /* 160 */
    "Palette fonc\xE9"
    "e",
    /* 161 */ "Palette claire",
    /* 162 */ "Palette couleurs proches",
    /* 163 */
    "Palette couleurs \xE9loign\xE9"
    "es",
    /* 164 */ "Palette arc-en-ciel RVB",
    /* 165 */ "Palette arc-en-ciel CMJ",
    /* 166 */ "",
    /* 167 */ "",
    /* 168 */ "",
    /* 169 */ "",
    /* 170 */ "Pas",
    /* 171 */ "Taille",
    /* 172 */ "Origine",
    /* 173 */
    "D\xE9"
    "calage",
    /* 174 */ "Perspective",
    /* 175 */ "Inclinaison",
    /* 176 */ "Variation",
    /* 177 */ "Taille horizontale",
    /* 178 */ "Taille verticale",
    /* 179 */ "",
    /* 180 */ "Espacement",
    /* 181 */ "Taille",
    /* 182 */
    "D\xE9"
    "calage",
    /* 183 */ "Inclinaison",
    /* 184 */ "Variation",
    /* 185 */ "Taille parall\xE8le",
    /* 186 */ "Taille perpendiculaire",
    /* 187 */
    "D\xE9"
    "calage horizontal",
    /* 188 */
    "D\xE9"
    "calage vertical",
    /* 189 */ "",
    /* 190 */ "Constant",
    /* 191 */ "Variable",
    /* 192 */
    "Sinuso\xEF"
    "de",
    /* 193 */ "Triangle",
    /* 194 */ "Exponentielle",
    /* 195 */ "Impulsion",
    /* 196 */ "1 \xE9volution par tour",
    /* 197 */ "2 \xE9volutions par tour",
    /* 198 */ "4 \xE9volutions par tour",
    /* 199 */ "2 \xE9volutions sym\xE9triques par tour",
    /* 200 */ "Dessin libre",
    /* 201 */ "Liste fixe",
    /* 202 */ "Dessin d'une droite",
    /* 203 */ "Dessin d'un rectangle",
    /* 204 */ "Dessin d'un cercle",
    /* 205 */ "S\xE9lection",
    /* 206 */ "Transformation droite <-> courbe",
    /* 207 */
    "Ajoute une poign\xE9"
    "e",
    /* 208 */
    "Supprime une poign\xE9"
    "e",
    /* 209 */ "Efface tout",
    /* 210 */
    "Mont\xE9"
    "e",
    /* 211 */
    "Mont\xE9"
    "e avec plat",
    /* 212 */ "Descente",
    /* 213 */ "Descente avec plat",
    /* 214 */
    "Mont\xE9"
    "e puis descente",
    /* 215 */
    "Mont\xE9"
    "e, plat puis descente",
    /* 216 */ "4 \xE9volutions sym\xE9triques par tour",
    /* 217 */ "",
    /* 218 */ "",
    /* 219 */ "",
    /* 220 */ "Cercle",
    /* 221 */ "Ellipse",
    /* 222 */ "Complet",
    /* 223 */ "Ouvert",
    /* 224 */ "Ferm\xE9",
    /* 225 */ "Camembert",
    /* 226 */ "",
    /* 227 */ "",
    /* 228 */ "",
    /* 229 */ "",
    /* 230 */ "Axial",
    /* 231 */ "Radial",
    /* 232 */ "Rectangulaire",
    /* 233 */ "Maillage de triangles",
    /* 234 */ "Maillage de courbes",
    /* 235 */ "Cercle de d\xE9part",
    /* 236 */
    "Cercle d'arriv\xE9"
    "e",
    /* 237 */ "",
    /* 238 */ "",
    /* 239 */ "",
    /* 240 */ "D\xE9place localement",
    /* 241 */ "D\xE9place globalement",
    /* 242 */
    "D\xE9"
    "forme",
    /* 243 */ "Attire",
    /* 244 */ "Repousse",
    /* 245 */ "D\xE9place tout",
    /* 246 */ "",
    /* 247 */ "",
    /* 248 */ "",
    /* 249 */ "",
    /* 250 */ "Aligne en haut",
    /* 251 */ "Aligne en bas",
    /* 252 */ "Aligne \xE0 gauche",
    /* 253 */ "Aligne \xE0 droite",
    /* 254 */ "Aligne horizontalement au centre",
    /* 255 */ "Aligne verticalement au centre",
    /* 256 */ "Aligne sur la grille magn\xE9tique",
    /* 257 */ "",
    /* 258 */ "",
    /* 259 */ "",
    /* 260 */ "R\xE9parti sur le haut",
    /* 261 */ "R\xE9parti sur le bas",
    /* 262 */ "R\xE9parti sur la gauche",
    /* 263 */ "R\xE9parti sur la droite",
    /* 264 */ "R\xE9parti horizontalement au centre",
    /* 265 */ "R\xE9parti verticalement au centre",
    /* 266 */ "R\xE9parti horizontalement les espaces",
    /* 267 */ "R\xE9parti verticalement les espaces",
    /* 268 */ "",
    /* 269 */ "",
    /* 270 */ "",
    /* 271 */ "",
    /* 272 */ "",
    /* 273 */ "",
    /* 274 */ "",
    /* 275 */ "",
    /* 276 */ "",
    /* 277 */ "",
    /* 278 */ "",
    /* 279 */ "",
    /* 280 */ "",
    /* 281 */ "",
    /* 282 */ "",
    /* 283 */ "",
    /* 284 */ "",
    /* 285 */ "",
    /* 286 */ "",
    /* 287 */ "",
    /* 288 */ "",
    /* 289 */ "",
    /* 290 */ "",
    /* 291 */ "",
    /* 292 */ "",
    /* 293 */ "",
    /* 294 */ "",
    /* 295 */ "",
    /* 296 */ "",
    /* 297 */ "",
    /* 298 */ "",
    /* 299 */ "",
    /* 300 */ "",
    nullptr,
};

// The text lies in one static buffer that the next call overwrites, so it must be used or copied
// at once; the callers here turn it directly into an atom. The number is padded to three digits: 7
// gives "lumbra_Icon007" and 138 gives "lumbra_Icon138". The buffer has room for any int.
const char* IconImageName(int icon)
{
    static char name[32];
    std::snprintf(name, sizeof name, "lumbra_Icon%.3d", icon);
    return name;
}

// Null means a number outside the table, an empty text a number without a label. The upper test
// also keeps out the closing null entry of the table.
const char* GetIconLabel(int icon)
{
    if (icon < 0 || icon >= kIconCount)
        return nullptr;
    return IconLabelTable[icon];
}

// Takes the parent before the target, the reverse of CreateMenu. Both are handles, so check the
// order when changing one call into the other.
ZuMenuRef CreateMenuBar(const MenuRecord* rows, const ZuViewRef& parent, const ZuObjectRef& target)
{
    // Needed by BuildMenu but not given to the caller; the rows of a menu bar are reached
    // afterwards by command name.
    ZuListRef list;
    return BuildMenu(rows, target, parent, ZU_MENU_LAYOUT_HORIZONTAL, list);
}

// The popup form of CreateMenuBar. Through out the caller also gets the list of factories, with an
// empty handle for each separator, so test an entry before using it.
ZuMenuRef CreateMenu(const MenuRecord* rows, const ZuObjectRef& target, const ZuViewRef& parent,
                     ZuListRef& out)
{
    return BuildMenu(rows, target, parent, ZU_MENU_LAYOUT_VERTICAL, out);
}

// The handle is empty until the first command is registered, and again after
// ReleaseCommandDictionary: test it before use.
const ZuDictRef& RetCommandDictionary()
{
    return CommandDictionary();
}

// Gives up the static handle, which would otherwise hold the dictionary until the program ends.
// Lookups then find nothing, and the next RegisterCommand starts a new dictionary.
void ReleaseCommandDictionary()
{
    CommandDictionary() = ZuDictRef();
}

// Creates the dictionary on first use, so no set-up call is needed before the first menu.
void RegisterCommand(const ZuAtomRef& name, const ZuCommandFactoryRef& factory)
{
    ZuDictRef& dictionary = CommandDictionary();
    if (!dictionary.IsValid())
        dictionary = ZuNew<ZuDict>(nullptr, __LINE__, kSource);
    dictionary->Insert(name, factory);
}

// A null name, a missing dictionary and an unknown command all give the same empty handle, which
// callers must test. The order of the tests matters: the name is checked before an atom is made
// from it, and the dictionary before it is asked.
ZuCommandFactoryRef FindCommandFactory(const char* command)
{
    const ZuDictRef& dictionary = CommandDictionary();
    ZuObjectRef factory;
    if (command == nullptr || !dictionary.IsValid() ||
        !dictionary->GetFromKey(ZuAtomRef(command), factory, 0))
        return ZuCommandFactoryRef();
    // The dictionary hands back a plain object. The conversion relies on RegisterCommand, which
    // accepts nothing but factories.
    return ZuCommandFactoryRef(factory);
}

// A command that no menu has registered is passed over silently, so this may be called whichever
// menus exist.
void SetCommandIcon(const char* command, int icon)
{
    ZuCommandFactoryRef factory = FindCommandFactory(command);
    if (factory.IsValid())
        factory->SetIcon(ZuAtomRef(IconImageName(icon)));
}

// Shows a switch in both places: the on or off picture in the menu row and the pressed state of
// the button. Just the value 1 means on; 0, -1 and 2 all mean off, here as in SetViewOn.
void SetCommandCheck(const char* command, int on)
{
    // The name goes into a "%s" below, for which a null pointer is not allowed.
    if (command == nullptr)
        return;
    SetCommandIcon(command, on == 1 ? kIconOn : kIconOff);
    char name[100];
    // "SwapGrid" becomes "ToolbarSwapGrid". A command of more than 92 characters would be cut to
    // fit and then match no button.
    std::snprintf(name, sizeof name, "Toolbar%s", command);
    SetToolbarButtonOn(name, on);
}

// Sets the menu row and the toolbar button independently: a command without a menu row can still
// have its button changed, and the row is changed even when there is no application or no such
// button.
void EnableCommand(const char* command, bool available)
{
    if (command == nullptr)
        return;
    ZuCommandFactoryRef factory = FindCommandFactory(command);
    if (factory.IsValid())
        factory->SetEnable(available);
    // The button is looked up through the running application. Without one, the work ends with the
    // menu row.
    const ZuAppRef& app = ZuApp::Current();
    if (!app.IsValid())
        return;
    char name[100];
    std::snprintf(name, sizeof name, "Toolbar%s", command);
    // The lookup wants a path, here of a single atom: the button's view name alone.
    ZuAtomPathRef path = ZuNew<ZuAtomPath>(nullptr, __LINE__, kSource);
    path->AddAtom(ZuAtomRef(name));
    ZuViewRef button;
    // A button already in the wanted state is left alone, which spares a redraw when availability
    // is refreshed often.
    if (!app->FindViewFromUserPath(path, button) || !button.IsValid() ||
        button->RetState().TestBit(ZU_VIEW_IS_ENABLED) == available)
        return;
    // The picture inside the button is a view of its own: it is greyed
    // with the button.
    button->ChangeState(ZU_VIEW_IS_ENABLED, available, true);
    button->Display(true);
}

// Expects the complete view name, with "Toolbar" in front, unlike the functions that take a
// command. A name that matches no view has no effect.
void SetToolbarButtonOn(const char* name, int on)
{
    const ZuAppRef& app = ZuApp::Current();
    if (name == nullptr || !app.IsValid())
        return;
    ZuAtomPathRef path = ZuNew<ZuAtomPath>(nullptr, __LINE__, kSource);
    path->AddAtom(ZuAtomRef(name));
    ZuViewRef view;
    if (app->FindViewFromUserPath(path, view))
        SetViewOn(view, on);
}

// Makes a plain container: no title and no relief, but the adorner still draws. The parent is set
// last, when the place and the styles are already settled.
ZuViewRef NewBoxView(const ZuViewRef& parent, double x, double y, double width, double height)
{
    ZuBoxViewRef box = ZuNew<ZuBoxView>(nullptr, __LINE__, kSource);
    box->SetOrigin(x, y);
    box->SetSize(width, height);
    box->SetEnableTitle(false);
    box->ChangeStyle(ZU_CTRL_DRAW_RELIEF, false);
    box->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
    box->SetParent(parent);
    return box;
}

// Puts a new button into out, replacing the handle that was there. For tag and icon, -1 means
// none, so -1 itself cannot be given as a tag through this function.
void NewIconButton(CButtonRef& out, const ZuViewRef& parent, double x, double y, double width,
                   double height, int tag, int icon)
{
    out = ZuNew<CButton>(nullptr, __LINE__, kSource);
    out->SetPlace(x, y, width, height);
    if (tag != -1)
        out->SetUserTag(tag);
    // Sets the tooltip along with the picture, so a button made with icon -1 gets neither here.
    if (icon != -1)
        NewIcon(out, icon);
    out->ChangeStyle(ZU_CTRL_DRAW_ADORNER, true);
    out->SetParent(parent);
}

// Picture and tooltip come from the same number: 135 shows "lumbra_Icon135" with the text
// "Couper".
void NewIcon(const ZuButtonRef& button, int icon)
{
    if (!button.IsValid())
        return;
    ZuIconRef picture = ZuNew<ZuIcon>(nullptr, __LINE__, kSource);
    picture->Initialise(ZuAtomRef(IconImageName(icon)), true);
    button->SetContents(picture);
    const char* label = GetIconLabel(icon);
    // A number outside the table gives a null label, replaced by an empty text. The tooltip is
    // written in every case, so a button given a new icon does not keep the old icon's text.
    button->SetToolTip(ZuStringRef(label != nullptr ? label : ""));
}

// Does nothing when the state is already right, so it can be called freely without causing
// redraws.
void SetViewEnabled(const ZuViewRef& view, bool enabled)
{
    if (!view.IsValid() || view->RetState().TestBit(ZU_VIEW_IS_ENABLED) == enabled)
        return;
    // The last argument is false here, where EnableCommand passes true to grey the picture too.
    // Use this one where the views inside need not follow.
    view->ChangeState(ZU_VIEW_IS_ENABLED, enabled, false);
    view->Display(true);
}

// Takes an int and not a bool, since just 1 counts as on. The view is redrawn when its state
// really changes.
void SetViewOn(const ZuViewRef& view, int on)
{
    const bool state = on == 1;
    if (!view.IsValid() || view->RetState().TestBit(ZU_VIEW_IS_ON) == state)
        return;
    view->ChangeState(ZU_VIEW_IS_ON, state, false);
    view->Display(true);
}

// Gives a window its undo and redo keys through two hidden controls, one for each key. The
// observer must offer targets named "OnUndoKey" and "OnRedoKey". Every call adds another pair, so
// call it once for each window.
void AddUndoRedoKeys(const ZuViewRef& window, const ZuObjectRef& observer)
{
    if (!window.IsValid() || !observer.IsValid())
        return;
    // The control characters the keys type, as the page reads them.
    const struct {
        uint16_t character;
        const char* target;
    } keys[] = {{26, "OnUndoKey"}, {1, "OnRedoKey"}};
    // Control with a letter types the letter's place in the alphabet: 26 is Control-Z for undo, 1
    // is Control-A for redo.
    for (const auto& k : keys) {
        ZuControlRef holder = ZuNew<ZuControl>(nullptr, __LINE__, kSource);
        // The holder exists to own a key: these three states keep it from being drawn, from being
        // hit by the pointer and from becoming the active view.
        holder->ChangeState(ZU_VIEW_NO_DISPLAY, true, false);
        holder->ChangeState(ZU_VIEW_NO_DETECT, true, false);
        holder->ChangeState(ZU_VIEW_OK_ACTIVE, false, false);
        holder->SetParent(window);
        ZuKey key;
        key.type = ZU_KEY_ALPHANUM;
        key.value = k.character;
        // The key carries the Control modifier as well as the control character; the character
        // alone would describe a different key.
        key.modifiers.SetBit(ZU_MOD_CONTROL);
        holder->SetKeyAlt(key);
        // The key acts as a click on the hidden holder, so the observer is told through the
        // ordinary click notification.
        holder->AttachObserver(observer, ZuControl::notify_clicked, ZuAtomRef(k.target), 0);
    }
}
