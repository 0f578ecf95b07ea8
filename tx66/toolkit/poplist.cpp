// The pop-up list: a framed window of items with a title, a highlight bar the
// user moves with the keyboard or the mouse, an optional running clock on the
// title band and screen blanking after a time without input.
#include "tx66/toolkit/poplist.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/toolkit/poplist_wait.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {


constexpr char kDoubleHorizontal = static_cast<char>(205);
constexpr unsigned char kUpTriangle = 30;
constexpr unsigned char kDownTriangle = 31;
constexpr double kSecondsPerDay = 86400.0;

// A position number rounded to an integer; values far off the screen are held
// within a range that keeps them off the screen, so that rounding never
// overflows.
int RoundedPosition(double value) { return RoundHalfEven(std::clamp(value, -1000.0, 1000.0)); }

// The text an item shows: the part before its first character 0 when that
// character is at position 2 or later, otherwise the whole item.
std::string DisplayText(const std::string& item) {
  size_t zero = item.find('\0');
  return zero != std::string::npos && zero >= 1 ? item.substr(0, zero) : item;
}

std::string PadOrCut(const std::string& text, int width) {
  std::string s = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  s.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return s;
}

class PopList {
 public:
  PopList(Toolkit& tk, int rows, int count, std::span<const std::string> items, int fg, int bg, int clockRow,
          double blankSeconds)
      : tk_(tk),
        rows_(rows),
        count_(count),
        items_(items),
        fg_(fg),
        bg_(bg),
        itemAttr_((bg & 7) * 16 + fg),
        highlightAttr_((fg & 7) * 16 + bg),
        clockRow_(clockRow),
        // A negative time (a settings switch stored as -1 for "on") counts by
        // its size: taken as it stands, the screen would go black again at
        // every pass and the list could never be used.
        blankSeconds_(std::abs(blankSeconds)) {
    if (blankSeconds_ != 0) blankBuffer_ = std::make_unique<ScreenImage>();
    activity_ = Now();
  }

  // The item texts as shown, and the window width they and the title need.
  int Width(const std::string& title) const {
    size_t width = title.size();
    for (int k = 1; k <= count_; ++k) width = std::max(width, Display(k).size());
    return static_cast<int>(width);
  }

  void Place(int top, int left, int width) {
    top_ = top;
    left_ = left;
    width_ = width;
    right_ = left + width - 1;
    bottom_ = top + rows_ + 1;
  }

  void DrawFrame(const std::string& title, int titleFg, int titleBg, int& shadow) {
    int style = 4;
    int explode = 0;
    MAKEWIND(tk_, top_, left_, bottom_, right_, style, fg_, bg_, explode, shadow, "");
    std::string band = title;
    if (static_cast<int>(title.size()) < width_) {
      int lead = RoundHalfEven(width_ / 2.0 - title.size() / 2.0 - 0.5);
      band = PadOrCut(std::string(static_cast<size_t>(std::max(lead, 0)), ' ') + title, width_);
    }
    FastPrint(tk_, band, top_, left_, (titleBg & 7) * 16 + titleFg);
    FastPrint(tk_, std::string(static_cast<size_t>(width_), kDoubleHorizontal), top_ + 1, left_, itemAttr_);
  }

  // Highlights the first item, draws the list, then makes the requested item
  // current.
  void Start(int selection) {
    if (selection < 1 || selection > count_) selection = 1;
    sel_ = prevSel_ = topItem_ = 1;
    botItem_ = rows_;
    Draw();
    if (selection != 1) GoTo(selection);
  }

  // Runs the dialogue until the user chooses (the item number) or cancels (0).
  int Run(bool mousePresent) {
    mousePresent_ = mousePresent;
    for (;;) {
      int16_t key = Wait();
      activity_ = Now();
      switch (key) {
        case key::Enter:
          return sel_;
        case key::Esc:
          return 0;
        default:
          Handle(key);
      }
    }
  }

  void Close() {
    MouseHide(tk_);
    blankBuffer_.reset();
  }

 private:
  double Now() { return tk_.m.Time().TimeOfDay(); }
  bool Visible(int k) const { return k >= topItem_ && k <= botItem_; }
  int RowOf(int k) const { return top_ + 2 + (k - topItem_); }

  std::string Display(int k) const {
    size_t index = static_cast<size_t>(k - 1);
    return index < items_.size() ? DisplayText(items_[index]) : std::string();
  }

  void DrawItem(int k, int attribute) { FastPrint(tk_, PadOrCut(Display(k), width_), RowOf(k), left_, attribute); }

  // Redraws after a change: only the old highlight row when the window has not
  // scrolled since the last drawing, otherwise every visible item; then the
  // highlight, the scroll marks and the pointer.
  void Draw() {
    topItem_ = std::max(topItem_, 1);
    botItem_ = std::min(botItem_, count_);
    MouseHide(tk_);
    if (sel_ != prevSel_ && Visible(prevSel_) && topItem_ == drawnTop_) {
      DrawItem(prevSel_, itemAttr_);
    } else {
      for (int k = topItem_; k <= botItem_; ++k) DrawItem(k, itemAttr_);
    }
    DrawItem(sel_, highlightAttr_);
    prevSel_ = sel_;
    drawnTop_ = topItem_;
    if (rows_ < count_) {
      std::string marks = {' ', static_cast<char>(kUpTriangle), ' ', kDoubleHorizontal,
                           ' ', static_cast<char>(kDownTriangle), ' '};
      int col = RoundHalfEven(left_ + (right_ - left_) / 2.0 - 3);
      FastPrint(tk_, marks, top_ + 1, col, itemAttr_);
      FastPrint(tk_, marks, bottom_ + 1, col, itemAttr_);
    }
    if (override_) {
      MouseSetPos(tk_, (overrideCol_ - 1) * 8, (overrideRow_ - 1) * 8);
      override_ = false;
    } else {
      MouseSetPos(tk_, (left_ + width_ / 2 - 1) * 8, (RowOf(sel_) - 1) * 8);
    }
    ClearPresses();
    MouseShow(tk_);
  }

  void ClearPresses() {
    int left = 0, right = 0;
    MousePressCounts(tk_, left, right);
  }

  void GoTo(int k) {
    sel_ = k;
    if (!Visible(k)) {
      topItem_ = k;
      botItem_ = k + rows_ - 1;
      if (botItem_ > count_) {
        botItem_ = count_;
        topItem_ = count_ - rows_ + 1;
      }
    }
    Draw();
  }

  // Seconds until the screen is blanked (0 or less: due now); NoDeadline
  // without a blanking time.
  double UntilBlanking() {
    if (blankSeconds_ == 0) return Machine::NoDeadline;
    double idle = Now() - activity_;
    if (idle < 0) idle += kSecondsPerDay;  // the clock passed midnight
    return blankSeconds_ - idle;
  }

  // Blacks the screen until a key or a button press, which is not taken as
  // input, then puts the screen back as it was.
  void BlankScreen() {
    MouseHide(tk_);
    SaveScreen(tk_, 1, *blankBuffer_);
    SetPrintColours(tk_, 0, 0);
    ClearScreen(tk_);
    int16_t discarded = 0;
    WaitKeyOrClick(tk_, discarded);
    RestoreScreen(tk_, 1, *blankBuffer_);
    int notches = 0;  // the wheel turned on the black screen moves nothing
    MouseWheel(tk_, notches);
    wheel_ = 0;
    activity_ = Now();
    MouseShow(tk_);
  }

  // A notch of the wheel is the Up or the Down key, one per pass; notches
  // still to come wait for the passes after.
  int16_t WheelKey() {
    int notches = 0;
    MouseWheel(tk_, notches);
    wheel_ += notches;
    if (wheel_ == 0) return 0;
    const bool up = wheel_ < 0;
    wheel_ += up ? 1 : -1;
    return up ? key::Up : key::Down;
  }

  // What the mouse asks for in this pass: a key code, or 0 for nothing.
  int16_t MouseKey() {
    if (int16_t key = WheelKey()) return key;
    auto [row, col, left, right] = ReadPointer(tk_);
    if (row >= top_ + 2 && row <= bottom_ && col >= left_ && col <= right_) {
      int p = topItem_ + row - (top_ + 2);
      if (right) return key::Esc;
      if (p == sel_) return left ? key::Enter : 0;
      if (left) {
        sel_ = p;
        Draw();
        activity_ = Now();
      }
      return 0;
    }
    if (!left && !right) return 0;
    if (col < left_ - 1 || col > right_ + 1) return key::Esc;
    override_ = true;
    overrideRow_ = row;
    overrideCol_ = col;
    unsigned char c = tk_.m.Video().Char(row, col);
    if (rows_ < count_ && row == top_ + 1) return c == kDownTriangle ? key::PgDn : key::PgUp;
    if (rows_ < count_ && row == bottom_ + 1) return c == kUpTriangle ? key::PgUp : key::PgDn;
    return key::Esc;
  }

  // Waits for the next key (or the key a click stands for).
  int16_t Wait() {
    ClearPresses();
    return WaitForKey(
        tk_, mousePresent_,
        [this] {
          double due = Machine::NoDeadline;
          if (clockRow_ != 0) {
            CLOCK(tk_, clockRow_);
            due = UntilNextSecond(tk_);
          }
          if (UntilBlanking() <= 0) BlankScreen();
          return std::min(due, UntilBlanking());
        },
        [this] { return MouseKey(); });
  }

  void Handle(int16_t key) {
    const int oldSel = sel_, oldTop = topItem_, oldBot = botItem_;
    switch (key) {
      case key::Down: Down(); break;
      case key::Up: Up(); break;
      case key::PgUp: PageUp(); break;
      case key::PgDn: PageDown(); break;
      case key::Home: Home(); break;
      case key::End: End(); break;
      default:
        if (key < 0)
          ErrorTones(tk_);
        else
          Search(static_cast<unsigned char>(key));
        return;  // a hit has been drawn by GoTo
    }
    if (sel_ != oldSel || topItem_ != oldTop || botItem_ != oldBot) Draw();
  }

  void Down() {
    if (++sel_ > count_) {
      if (rows_ == count_) {
        sel_ = topItem_ = 1;
        botItem_ = count_;
      } else {
        sel_ = count_;
        ErrorTones(tk_);
      }
    }
    if (sel_ > botItem_) ++topItem_, ++botItem_;
  }

  void Up() {
    if (--sel_ < 1) {
      if (rows_ == count_) {
        sel_ = count_;
        topItem_ = 1;
        botItem_ = count_;
      } else {
        sel_ = 1;
        ErrorTones(tk_);
      }
    }
    if (sel_ < topItem_) --topItem_, --botItem_;
  }

  void PageUp() {
    if (sel_ - rows_ < 1) return End();
    sel_ -= rows_;
    topItem_ -= rows_;
    botItem_ -= rows_;
    if (topItem_ < 1) {
      topItem_ = 1;
      botItem_ = rows_;
    }
  }

  void PageDown() {
    if (sel_ + rows_ > count_ && botItem_ == count_) return Home();
    sel_ += rows_;
    topItem_ += rows_;
    botItem_ += rows_;
    if (botItem_ > count_) {
      botItem_ = count_;
      topItem_ = count_ - rows_ + 1;
      sel_ = count_;
    }
  }

  void Home() {
    if (sel_ == 1) return ErrorTones(tk_);
    sel_ = topItem_ = 1;
    botItem_ = rows_;
  }

  void End() {
    if (sel_ == count_) return ErrorTones(tk_);
    sel_ = botItem_ = count_;
    topItem_ = count_ - rows_ + 1;
  }

  // Finds the next item, after the highlighted one and wrapping round, whose
  // first non-blank character is the typed one (in upper case).
  void Search(unsigned char typed) {
    const char wanted = UpperChar(static_cast<char>(typed));
    for (int n = 1; n <= count_; ++n) {
      int k = (sel_ - 1 + n) % count_ + 1;
      std::string text = Display(k);
      size_t first = FirstNonBlank(text);
      if (first == std::string::npos || UpperChar(text[first]) != wanted) continue;
      if (k == sel_) break;
      GoTo(k);
      return;
    }
    ErrorTones(tk_);
  }

  Toolkit& tk_;
  const int rows_;
  const int count_;
  std::span<const std::string> items_;
  const int fg_, bg_;
  const int itemAttr_;
  const int highlightAttr_;
  const int clockRow_;
  const double blankSeconds_;
  std::unique_ptr<ScreenImage> blankBuffer_;  // exists only while a blanking time is given
  double activity_ = 0;
  bool mousePresent_ = false;

  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0, width_ = 0;
  int sel_ = 1, prevSel_ = 0, topItem_ = 1, botItem_ = 1;
  int drawnTop_ = 0;  // the top item when the list was drawn last
  bool override_ = false;
  int wheel_ = 0;  // notches of the wheel not yet taken as keys
  int overrideRow_ = 0, overrideCol_ = 0;
};

// Reads an explicit "row:column" position, rewrites it in its normal form
// ("8:38" becomes "08:038") and answers the window's top interior row and
// left column.
void ExplicitPosition(std::string& position, int width, int& top, int& left) {
  position = Trim(position);
  if (position.front() == ':') position = "02" + position;
  size_t colon = position.find(':');
  int r = RoundedPosition(Val(position.substr(0, colon), NumberSyntax::WithExponent));
  if (r < 1 || r > 24) r = 2;
  std::string after = position.substr(colon + 1);
  if (after.empty()) after = "00";
  int c = RoundedPosition(Val(after, NumberSyntax::WithExponent));
  if (c < 1)
    c = 2;
  else if (c > 80)
    c = RoundHalfEven(40 - width / 2.0);
  position = std::string("0").append(std::to_string(r)).append(":0").append(std::to_string(c));
  top = r + 1;
  left = c;
}

// Places the window round the centre point of a screen quadrant.
void QuadrantPosition(Toolkit& tk, const std::string& position, int width, int rows, int& top, int& left) {
  int quadrant = RoundedPosition(Val(position, NumberSyntax::WithExponent));
  if (quadrant < 0 || quadrant > 4) quadrant = 0;
  int centreRow = 0, centreCol = 0;
  SETQUAD(tk, quadrant, centreRow, centreCol, width, rows);
  top = RoundHalfEven(centreRow - rows / 2.0 - 0.5);
  left = RoundHalfEven(centreCol - width / 2.0 + 0.5);
}

}  // namespace

void POPLIST(Toolkit& tk, std::string& title, int& rows, int count, std::span<const std::string> items,
             int fg, int bg, int titleFg, int titleBg, std::string& position, int& shadow, int& selection,
             int& clockRow, double blankSeconds) {
  if (clockRow != 0) clockRow = std::clamp(clockRow, 1, 25);
  rows = std::min(rows, count);
  PopList list(tk, rows, count, items, fg, bg, clockRow, blankSeconds);

  int present = 0;
  MouseInit(tk, present);
  DELAY(tk, 0.1);
  if (present) {
    WaitMouseRelease(tk);
    int left = 0, right = 0;
    MousePressCounts(tk, left, right);
    MouseShow(tk);
    MouseSetPos(tk, 0, 0);
    MouseHide(tk);
  }

  int width = list.Width(title);
  int top = 0, left = 0;
  if (position.find(':') != std::string::npos)
    ExplicitPosition(position, width, top, left);
  else
    QuadrantPosition(tk, position, width, rows, top, left);
  list.Place(top, left, width);
  list.DrawFrame(title, titleFg, titleBg, shadow);
  list.Start(selection);

  selection = list.Run(present != 0);
  list.Close();
  title.clear();
}
