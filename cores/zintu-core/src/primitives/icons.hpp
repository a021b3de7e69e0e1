// The kit's 230 vector icons: `paint_icon`, the range painters it tries, and the drawing primitives every icon
// is made of. Each primitive builds at most one point list, sized in advance, and hands it to the painter; a
// painter without a shape log keeps what an icon lowered to per id, scale and opaque colour, and plays it back
// for the next paint_icon of the same icon at the same size (painter_internal.hpp, kept lowerings). Geometry (grid mapping, corner rounding, curve samples) is in
// icon_geometry.hpp.
//
// [SECTION] Dispatch
// [SECTION] Primitives
// [SECTION] Shapes the range painters add directly
//
// Call flow: paint_icon(icon, painter, rect, colour)
//   → icon_placement(rect) (nothing for a rectangle without a positive finite side)
//   → the pen: origin, scale = side / 20, stroke 1.42 × scale, one colour for stroke and fills
//   → ids 230..255 draw nothing; a kept lowering of (id, scale, opaque) is played back, else
//   → ids 0..29 inline, else paint_icons_30_49 … paint_icons_195_212 until one takes the id, then
//     paint_icons_213_229, which ignores ids outside its range
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "primitives/color.hpp"
#include "primitives/geometry.hpp"
#include "primitives/icon_geometry.hpp"

namespace zintu {

inline constexpr int kIconCount = 230;

// The kit's icons by name. The value is the icon's fixed id (a byte), which records and tables keep; each
// name says what the icon depicts. None (230) is what a widget record holds for "no icon"; paint_icon draws
// nothing for it.
enum class Icon : std::uint8_t {
  House = 0,  // house: roof and walls with a door
  Magnifier = 1,  // magnifier: circle and handle
  ChevronLeft = 2,  // chevron pointing left
  ChevronRight = 3,  // chevron pointing right
  ChevronUp = 4,  // chevron pointing up
  ChevronDown = 5,  // chevron pointing down
  DoubleChevronLeft = 6,  // double chevron pointing left
  DoubleChevronRight = 7,  // double chevron pointing right
  ChevronUpDown = 8,  // chevron up above chevron down
  ArrowLeft = 9,  // arrow pointing left
  ArrowRight = 10,  // arrow pointing right
  ArrowUp = 11,  // arrow pointing up
  ArrowDown = 12,  // arrow pointing down
  ArrowUpRight = 13,  // diagonal arrow pointing up and right
  ArrowDownLeft = 14,  // diagonal arrow pointing down and left
  ElbowDownRight = 15,  // elbow arrow: down, then right
  ElbowUpLeft = 16,  // elbow arrow: up, then left
  OpenOutside = 17,  // open box with an arrow leaving at its top right
  DotsRow = 18,  // three dots in a row
  DotsColumn = 19,  // three dots in a column
  Move = 20,  // four-way move arrows
  DragHandleColumns = 21,  // drag handle: two columns of three dots
  DragHandleRows = 22,  // drag handle: two rows of three dots
  Expand = 23,  // expand: two diagonal arrows pointing outwards
  Collapse = 24,  // collapse: two diagonal arrows pointing inwards
  FullScreen = 25,  // four corner brackets (full screen)
  OverlapLowerLeft = 26,  // two overlapping squares, the front one lower left
  SignIn = 27,  // arrow entering a bracket (sign in)
  SignOut = 28,  // arrow leaving a bracket (sign out)
  Compass = 29,  // compass: circle with a diamond needle
  Grid = 30,  // grid of four rounded squares
  SidebarLeft = 31,  // window with a left sidebar
  SidebarRight = 32,  // window with a right sidebar
  TopBar = 33,  // window with a top bar
  BottomBar = 34,  // window with a bottom bar
  SplitColumnsOut = 35,  // frame split into two columns, arrows pointing outwards
  SplitRowsOut = 36,  // frame split into two rows, arrows pointing outwards
  ThreeColumns = 37,  // frame in three columns
  ThreeRows = 38,  // frame in three rows
  List = 39,  // bulleted list of three items
  Tree = 40,  // tree outline: a heading with two indented branches
  Board = 41,  // board: frame with three bars of different lengths
  Table = 42,  // table: frame with a header row, a row line and a column line
  Layers = 43,  // stack of layers
  ZoomIn = 44,  // magnifier with a plus (zoom in)
  ZoomOut = 45,  // magnifier with a minus (zoom out)
  Target = 46,  // target: circle with four ticks
  Pin = 47,  // push pin
  PinOff = 48,  // push pin struck through
  BrowserWindow = 49,  // browser window: title bar with three dots
  Folder = 50,  // folder
  FolderOpen = 51,  // open folder
  FolderPlus = 52,  // folder with a plus
  Document = 53,  // document with a folded corner
  DocumentText = 54,  // document with lines of text
  DocumentPlus = 55,  // document with a plus
  DocumentCode = 56,  // document with angle brackets (code)
  DocumentMusic = 57,  // document with a music note
  DocumentPicture = 58,  // document with a picture (sun and hills)
  DocumentArchive = 59,  // document with a zipper (archive)
  DocumentCheck = 60,  // document with a check mark
  Download = 61,  // download: arrow down into a tray
  Upload = 62,  // upload: arrow up out of a tray
  Import = 63,  // import: arrow entering a document from the left
  Export = 64,  // export: arrow leaving a document to the right
  Save = 65,  // floppy disk (save)
  ArchiveBox = 66,  // archive box with a lid
  Inbox = 67,  // inbox tray
  Clipboard = 68,  // clipboard
  ClipboardCheck = 69,  // clipboard with a check mark
  PaperClip = 70,  // paper clip
  Link = 71,  // link: two rounded links joined by a bar
  Unlink = 72,  // unlink: the two link ends without their joining bar, struck through
  Bookmark = 73,  // bookmark
  Plus = 74,  // plus
  Minus = 75,  // minus
  Cross = 76,  // cross (close)
  Undo = 77,  // undo: arrow to the left turning back down in a half circle
  Redo = 78,  // redo: the mirror image of 77
  Duplicate = 79,  // two overlapping squares, the front one lower right (duplicate)
  DuplicatePlus = 80,  // duplicate with a plus in the front square
  Trash = 81,  // trash can
  Pencil = 82,  // pencil (edit)
  Scissors = 83,  // scissors
  Eraser = 84,  // eraser
  MagicWand = 85,  // magic wand with sparkles
  Die = 86,  // die showing five
  DashedCentre = 87,  // frame with a dashed centre line
  SplitArrowsIn = 88,  // frame split in two with arrows pointing at the split
  ColumnPlus = 89,  // frame with a left column and a plus
  ColumnMinus = 90,  // frame with a left column and a minus
  Funnel = 91,  // funnel (filter)
  Sort = 92,  // sort: arrow up beside arrow down
  Refresh = 93,  // circular arrow (refresh)
  AlignLeft = 94,  // text aligned left
  AlignCentre = 95,  // text centred
  AlignRight = 96,  // text aligned right
  Text = 97,  // letter T (text)
  Palette = 98,  // painter's palette
  Drop = 99,  // drop
  SlidersVertical = 100,  // three vertical sliders with knobs
  SlidersHorizontal = 101,  // three horizontal sliders with knobs
  Waveform = 102,  // waveform: five centred bars
  LevelMeter = 103,  // level meter: five bars rising from a baseline
  Play = 104,  // play: filled triangle
  Pause = 105,  // pause: two filled bars
  Stop = 106,  // stop: filled square
  Record = 107,  // record: filled dot in a ring
  SkipBack = 108,  // skip back: bar and triangle pointing left
  SkipForward = 109,  // skip forward: triangle pointing right and bar
  Rewind = 110,  // rewind: two triangles pointing left
  FastForward = 111,  // fast forward: two triangles pointing right
  Repeat = 112,  // repeat: two arrows chasing round a loop
  RepeatOnce = 113,  // repeat once: the loop of 112 with a figure one
  Shuffle = 114,  // shuffle: crossing arrows
  MusicNotes = 115,  // two beamed music notes
  SpeakerLoud = 116,  // speaker with two sound waves
  SpeakerSoft = 117,  // speaker with one sound wave
  SpeakerMuted = 118,  // speaker with a cross (muted)
  Microphone = 119,  // microphone on a stand
  MicrophoneOff = 120,  // microphone struck through
  Headphones = 121,  // headphones
  Loudspeaker = 122,  // loudspeaker cabinet
  PianoKeys = 123,  // piano keys
  Metronome = 124,  // metronome
  RegionEnterPlus = 125,  // region corner with an entering arrow and a plus
  TuningFork = 126,  // tuning fork
  Connector = 127,  // round five-pin connector
  Cable = 128,  // cable with a plug
  VideoCamera = 129,  // video camera
  PhotoCamera = 130,  // photo camera
  Check = 131,  // check mark
  Info = 132,  // information sign: letter i in a circle
  Warning = 133,  // warning sign: exclamation mark in a rounded triangle
  Alert = 134,  // alert sign: exclamation mark in a circle
  Eye = 135,  // eye
  EyeOff = 136,  // eye struck through
  Lock = 137,  // closed padlock
  Unlock = 138,  // open padlock
  CheckCircle = 139,  // check mark in a circle
  CrossCircle = 140,  // cross in a circle
  QuestionCircle = 141,  // question mark in a circle
  MinusCircle = 142,  // minus in a circle
  PlusCircle = 143,  // plus in a circle
  Prohibited = 144,  // circle with a diagonal bar (prohibited)
  Shield = 145,  // shield
  ShieldCheck = 146,  // shield with a check mark
  ShieldAlert = 147,  // shield with an exclamation mark
  Key = 148,  // key
  Fingerprint = 149,  // fingerprint
  BadgeCheck = 150,  // rosette badge with a check mark
  Spinner = 151,  // spinner: eight short rays
  Hourglass = 152,  // hourglass
  Command = 153,  // place-of-interest sign (⌘): square with four corner loops
  Terminal = 154,  // terminal window with a prompt
  CodeSign = 155,  // code sign: angle brackets with a slash between them
  Braces = 156,  // curly braces
  Brackets = 157,  // square brackets
  Bug = 158,  // bug (beetle)
  ProcessorChip = 159,  // processor chip with pins
  MemoryModule = 160,  // memory module
  HardDisk = 161,  // hard disk drive
  Database = 162,  // database cylinder
  Server = 163,  // server with two units
  Usb = 164,  // universal serial bus trident
  PowerPlug = 165,  // power plug
  Route = 166,  // route: two small boxes joined by an S-shaped line
  Wireless = 167,  // wireless signal: three arcs over a dot
  WirelessOff = 168,  // wireless signal struck through
  Broadcast = 169,  // broadcast: dot with two arcs on each side
  Hierarchy = 170,  // hierarchy: one box above two
  Branch = 171,  // branch diagram: two nodes on a line and a curve to a third
  Commit = 172,  // commit diagram: circle on a horizontal line
  Merge = 173,  // merge diagram: curve joining a line into a node
  Binary = 174,  // binary digits: 0 and 1 above, 1 and 0 below
  MatrixBarcode = 175,  // matrix barcode
  HookedLoops = 176,  // three hooked loops in a triangle
  Pulse = 177,  // pulse line
  TrendUp = 178,  // rising trend with arrow
  TrendDown = 179,  // falling trend with arrow
  BarChart = 180,  // bar chart
  LineChart = 181,  // line chart
  PieChart = 182,  // pie chart with one slice pulled out
  Gauge = 183,  // gauge: half dial with needle
  Percent = 184,  // percent sign
  Dollar = 185,  // dollar sign
  Coins = 186,  // two stacks of coins
  BankCard = 187,  // bank card
  Receipt = 188,  // receipt with a torn bottom edge
  Wallet = 189,  // wallet
  Calculator = 190,  // calculator
  Scales = 191,  // balance scales
  Briefcase = 192,  // briefcase
  PackageBox = 193,  // package box
  ShoppingBag = 194,  // shopping bag
  Gear = 195,  // gear
  Globe = 196,  // globe
  Clock = 197,  // clock
  Stopwatch = 198,  // stopwatch
  Calendar = 199,  // calendar
  Sun = 200,  // sun
  Moon = 201,  // crescent moon
  Monitor = 202,  // monitor on a stand
  Laptop = 203,  // laptop
  MobilePhone = 204,  // mobile phone
  Keyboard = 205,  // keyboard
  Printer = 206,  // printer
  Cloud = 207,  // cloud
  CloudUp = 208,  // cloud with an up arrow
  CloudDown = 209,  // cloud with a down arrow
  Lightning = 210,  // lightning bolt
  Power = 211,  // power symbol
  Battery = 212,  // battery, partly charged
  Bell = 213,  // bell
  BellOff = 214,  // bell struck through
  Tag = 215,  // price tag
  Hash = 216,  // hash sign
  Sparkle = 217,  // sparkle: four-point star with a small plus
  Star = 218,  // five-point star
  Heart = 219,  // heart
  Person = 220,  // person
  Persons = 221,  // two persons
  PersonPlus = 222,  // person with a plus
  Envelope = 223,  // envelope
  PaperPlane = 224,  // paper plane
  SpeechBubble = 225,  // speech bubble
  Flag = 226,  // flag
  Award = 227,  // rosette award with ribbons
  Flame = 228,  // flame
  LightBulb = 229,  // light bulb
  None = 230,  // no icon
};

// The value widget records use for "no icon".
inline constexpr Icon kNoIcon = Icon::None;

// Every icon once, in id order (what a grid of the whole set walks).
inline constexpr std::array<Icon, kIconCount> kIcons{
    Icon::House, Icon::Magnifier, Icon::ChevronLeft, Icon::ChevronRight, Icon::ChevronUp, Icon::ChevronDown,
    Icon::DoubleChevronLeft, Icon::DoubleChevronRight, Icon::ChevronUpDown, Icon::ArrowLeft, Icon::ArrowRight,
    Icon::ArrowUp, Icon::ArrowDown, Icon::ArrowUpRight, Icon::ArrowDownLeft, Icon::ElbowDownRight,
    Icon::ElbowUpLeft, Icon::OpenOutside, Icon::DotsRow, Icon::DotsColumn, Icon::Move, Icon::DragHandleColumns,
    Icon::DragHandleRows, Icon::Expand, Icon::Collapse, Icon::FullScreen, Icon::OverlapLowerLeft, Icon::SignIn,
    Icon::SignOut, Icon::Compass, Icon::Grid, Icon::SidebarLeft, Icon::SidebarRight, Icon::TopBar, Icon::BottomBar,
    Icon::SplitColumnsOut, Icon::SplitRowsOut, Icon::ThreeColumns, Icon::ThreeRows, Icon::List, Icon::Tree,
    Icon::Board, Icon::Table, Icon::Layers, Icon::ZoomIn, Icon::ZoomOut, Icon::Target, Icon::Pin, Icon::PinOff,
    Icon::BrowserWindow, Icon::Folder, Icon::FolderOpen, Icon::FolderPlus, Icon::Document, Icon::DocumentText,
    Icon::DocumentPlus, Icon::DocumentCode, Icon::DocumentMusic, Icon::DocumentPicture, Icon::DocumentArchive,
    Icon::DocumentCheck, Icon::Download, Icon::Upload, Icon::Import, Icon::Export, Icon::Save, Icon::ArchiveBox,
    Icon::Inbox, Icon::Clipboard, Icon::ClipboardCheck, Icon::PaperClip, Icon::Link, Icon::Unlink, Icon::Bookmark,
    Icon::Plus, Icon::Minus, Icon::Cross, Icon::Undo, Icon::Redo, Icon::Duplicate, Icon::DuplicatePlus,
    Icon::Trash, Icon::Pencil, Icon::Scissors, Icon::Eraser, Icon::MagicWand, Icon::Die, Icon::DashedCentre,
    Icon::SplitArrowsIn, Icon::ColumnPlus, Icon::ColumnMinus, Icon::Funnel, Icon::Sort, Icon::Refresh,
    Icon::AlignLeft, Icon::AlignCentre, Icon::AlignRight, Icon::Text, Icon::Palette, Icon::Drop,
    Icon::SlidersVertical, Icon::SlidersHorizontal, Icon::Waveform, Icon::LevelMeter, Icon::Play, Icon::Pause,
    Icon::Stop, Icon::Record, Icon::SkipBack, Icon::SkipForward, Icon::Rewind, Icon::FastForward, Icon::Repeat,
    Icon::RepeatOnce, Icon::Shuffle, Icon::MusicNotes, Icon::SpeakerLoud, Icon::SpeakerSoft, Icon::SpeakerMuted,
    Icon::Microphone, Icon::MicrophoneOff, Icon::Headphones, Icon::Loudspeaker, Icon::PianoKeys, Icon::Metronome,
    Icon::RegionEnterPlus, Icon::TuningFork, Icon::Connector, Icon::Cable, Icon::VideoCamera, Icon::PhotoCamera,
    Icon::Check, Icon::Info, Icon::Warning, Icon::Alert, Icon::Eye, Icon::EyeOff, Icon::Lock, Icon::Unlock,
    Icon::CheckCircle, Icon::CrossCircle, Icon::QuestionCircle, Icon::MinusCircle, Icon::PlusCircle,
    Icon::Prohibited, Icon::Shield, Icon::ShieldCheck, Icon::ShieldAlert, Icon::Key, Icon::Fingerprint,
    Icon::BadgeCheck, Icon::Spinner, Icon::Hourglass, Icon::Command, Icon::Terminal, Icon::CodeSign, Icon::Braces,
    Icon::Brackets, Icon::Bug, Icon::ProcessorChip, Icon::MemoryModule, Icon::HardDisk, Icon::Database,
    Icon::Server, Icon::Usb, Icon::PowerPlug, Icon::Route, Icon::Wireless, Icon::WirelessOff, Icon::Broadcast,
    Icon::Hierarchy, Icon::Branch, Icon::Commit, Icon::Merge, Icon::Binary, Icon::MatrixBarcode, Icon::HookedLoops,
    Icon::Pulse, Icon::TrendUp, Icon::TrendDown, Icon::BarChart, Icon::LineChart, Icon::PieChart, Icon::Gauge,
    Icon::Percent, Icon::Dollar, Icon::Coins, Icon::BankCard, Icon::Receipt, Icon::Wallet, Icon::Calculator,
    Icon::Scales, Icon::Briefcase, Icon::PackageBox, Icon::ShoppingBag, Icon::Gear, Icon::Globe, Icon::Clock,
    Icon::Stopwatch, Icon::Calendar, Icon::Sun, Icon::Moon, Icon::Monitor, Icon::Laptop, Icon::MobilePhone,
    Icon::Keyboard, Icon::Printer, Icon::Cloud, Icon::CloudUp, Icon::CloudDown, Icon::Lightning, Icon::Power,
    Icon::Battery, Icon::Bell, Icon::BellOff, Icon::Tag, Icon::Hash, Icon::Sparkle, Icon::Star, Icon::Heart,
    Icon::Person, Icon::Persons, Icon::PersonPlus, Icon::Envelope, Icon::PaperPlane, Icon::SpeechBubble,
    Icon::Flag, Icon::Award, Icon::Flame, Icon::LightBulb};

constexpr std::uint8_t icon_id(Icon icon) { return static_cast<std::uint8_t>(icon); }

// [SECTION] Dispatch

// Draws `icon` in `color`, centred in `rect` in the square of its shorter side. Draws nothing for Icon::None
// (or any value of 230 or more) or a rectangle without a positive finite side; never asserts. A colour of 0
// still adds the shapes.
void paint_icon(Icon icon, Painter& painter, const Rect& rect, Color color);

// Each draws the id and returns true when the id is in its range; otherwise draws nothing and returns false.
bool paint_icons_30_49(std::uint8_t id, const IconPen& pen);
bool paint_icons_50_73(std::uint8_t id, const IconPen& pen);
bool paint_icons_74_99(std::uint8_t id, const IconPen& pen);
bool paint_icons_100_130(std::uint8_t id, const IconPen& pen);
bool paint_icons_131_152(std::uint8_t id, const IconPen& pen);
bool paint_icons_153_176(std::uint8_t id, const IconPen& pen);
bool paint_icons_177_194(std::uint8_t id, const IconPen& pen);
bool paint_icons_195_212(std::uint8_t id, const IconPen& pen);
// The last painter tried: draws 213..229 and nothing for any other id.
void paint_icons_213_229(std::uint8_t id, const IconPen& pen);

// [SECTION] Primitives
// Grid arguments are grid units; the pen maps them. Points passed by pointer are read, not kept.

// Open stroked path, corners rounded with radius 0.38.
void icon_polyline(const IconPen& pen, const Vec2* points, std::size_t count);
// Open stroked path, corners rounded with radius r.
void icon_polyline_width(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Closed stroked outline, corners rounded with radius r; nothing when fewer than 3 points remain.
void icon_rounded_polyline(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Closed path filled with the pen's colour (convex input only: the toolkit fills convex paths), corners rounded
// with radius r; nothing when fewer than 3 points remain.
void icon_rounded_polygon(const IconPen& pen, const Vec2* points, std::size_t count, float r);
// Strokes a list of screen points as an open path (nothing below 2 points); when the colour is opaque, two
// round end caps of radius stroke / 2 at its first and last point.
void icon_stroke_path(const IconPen& pen, std::vector<Vec2> points);
// One segment as a filled 14-point capsule of radius max(0.5 × w × scale, 0.45); a zero-length one is a dot.
void icon_line(const IconPen& pen, float x1, float y1, float x2, float y2, float w);
// Rectangle stroked inside its edge, corner radius round(r × scale) in whole points.
void icon_rounded_rect(const IconPen& pen, float x1, float y1, float x2, float y2, float r);
// The three-lobed cloud, shifted down by y: open at the bottom (stroked with end caps) or closed.
void icon_cloud_path(const IconPen& pen, bool open, float y);

// [SECTION] Shapes the range painters add directly

// Filled circle of radius max(k × scale, 0.75), no stroke.
void icon_dot(const IconPen& pen, float cx, float cy, float k);
// Circle of radius r × scale stroked with the pen's stroke, no fill.
void icon_circle(const IconPen& pen, float cx, float cy, float r);
// Rectangle with the stroke centred on its edge, corner radius round(k × scale).
void icon_box_centred(const IconPen& pen, float x1, float y1, float x2, float y2, float k);
// Rectangle filled with the pen's colour, no stroke, corner radius round(k × scale).
void icon_filled_box(const IconPen& pen, float x1, float y1, float x2, float y2, float k);
// The n + 1 samples of a circular arc from a0 to a1, stroked by icon_stroke_path.
void icon_arc(const IconPen& pen, float cx, float cy, float r, float a0, float a1, std::uint32_t n);
// The same on an axis-aligned ellipse.
void icon_elliptic_arc(const IconPen& pen, float cx, float cy, float rx, float ry, float a0, float a1,
                       std::uint32_t n);
// The n points of the full ellipse, stroked as a closed path, corners not rounded.
void icon_ellipse(const IconPen& pen, float cx, float cy, float rx, float ry, std::uint32_t n);
// The n + 1 samples of a cubic Bézier curve, stroked by icon_stroke_path.
void icon_cubic(const IconPen& pen, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, std::uint32_t n);

}  // namespace zintu
