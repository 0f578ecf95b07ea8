// The menu bar: one line of blank-separated words from column 1 of its row,
// the highlighted word's explanation on the row below, chosen with the arrow
// keys, the first letter of a word, or the mouse.
#include "tx66/toolkit/menu123.h"

#include <string>
#include <vector>

#include "formats/text.h"
#include "platform/keys.h"
#include "tx66/toolkit/poplist_wait.h"
#include "tx66/toolkit/screen.h"
#include "tx66/toolkit/timing.h"

namespace {

constexpr size_t kMaxText = 78;

struct Word {
  int first;  // first and last column of the word on the bar
  int last;
};

// The menu text trimmed of outer blanks, cut to 78 characters and given one
// blank on each side, so that character i stands in column i.
std::string Padded(const std::string& words) {
  return std::string(" ").append(Trim(words).substr(0, kMaxText)).append(" ");
}

// The maximal runs of non-blank characters and their columns.
std::vector<Word> FindWords(const std::string& text) {
  std::vector<Word> words;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    words.push_back({static_cast<int>(i) + 1, static_cast<int>(end)});
    i = end;
  }
  return words;
}

class MenuBar {
 public:
  MenuBar(Toolkit& tk, const std::string& text, int row, int fg, int bg,
          std::span<const std::string> explanations, int clockRow)
      : tk_(tk),
        text_(text),
        row_(row),
        clockRow_(clockRow),
        barAttr_((bg * 16 + fg) & 0xFF),
        highlightAttr_((fg * 16 + bg) & 0xFF),
        explanations_(explanations),
        words_(FindWords(text)) {}

  int Count() const { return static_cast<int>(words_.size()); }

  void ShowText() {
    MouseHide(tk_);
    FastPrint(tk_, text_, row_, 1, barAttr_);
    MouseShow(tk_);
  }

  // Runs the dialogue; answers the chosen word, or 0 when cancelled.
  int Run(int current, bool mousePresent) {
    current_ = current;
    mousePresent_ = mousePresent;
    for (;;) {
      Draw();
      switch (int16_t key = Wait()) {
        case key::Enter:
          return Count() > 0 ? current_ : 0;
        case key::Esc:
          return 0;
        case key::Right:
          Step(+1);
          break;
        case key::Left:
          Step(-1);
          break;
        default:
          if (key >= 32 && key <= 126)
            Search(static_cast<unsigned char>(key));
          else
            ErrorTones(tk_);
      }
    }
  }

 private:
  const Word& Current() const { return words_[static_cast<size_t>(current_ - 1)]; }

  std::string Explanation(int k) const {
    size_t index = static_cast<size_t>(k - 1);
    return index < explanations_.size() ? explanations_[index].substr(0, kMaxText) : std::string();
  }

  // The bar, the current word highlighted with the pointer on its first
  // character, and the current word's explanation.
  void Draw() {
    ShowText();
    if (Count() == 0) return;
    const Word& w = Current();
    MouseHide(tk_);
    FastPrint(tk_, text_.substr(static_cast<size_t>(w.first - 1), static_cast<size_t>(w.last - w.first + 1)), row_,
              w.first, highlightAttr_);
    MouseSetPos(tk_, (w.first - 1) * 8, (row_ - 1) * 8);
    MouseShow(tk_);
    highlighted_ = current_;
    std::string line = std::string(" ").append(Explanation(current_));
    line.resize(80, ' ');
    MouseHide(tk_);
    FastPrint(tk_, line, row_ + 1, 1, barAttr_);
    MouseShow(tk_);
  }

  // The word under the pointer on the bar's row, 0 when between words.
  int WordAt(int col) const {
    for (int k = 1; k <= Count(); ++k)
      if (col >= words_[static_cast<size_t>(k - 1)].first && col <= words_[static_cast<size_t>(k - 1)].last) return k;
    return 0;
  }

  // What the mouse asks for in this pass: a key code, or 0 for nothing. The
  // highlight follows the pointer along the bar.
  int16_t MouseKey() {
    auto [row, col, left, right] = ReadPointer(tk_);
    if (row != row_) return left || right ? key::Esc : 0;
    int w = WordAt(col);
    if (w == 0) return 0;
    if (w == highlighted_) return right ? key::Esc : left ? key::Enter : 0;
    current_ = w;  // presses that came with the move were read above and are dropped
    Draw();
    return 0;
  }

  int16_t Wait() {
    return WaitForKey(
        tk_, mousePresent_,
        [this] {
          if (clockRow_ == 0) return Machine::NoDeadline;
          CLOCK(tk_, clockRow_);
          return UntilNextSecond(tk_);
        },
        [this] { return MouseKey(); });
  }

  void Step(int by) {
    if (Count() == 0) return ErrorTones(tk_);
    current_ = (current_ - 1 + by + Count()) % Count() + 1;
  }

  // Finds the next word, after the current one and wrapping round, that
  // begins with the typed character (in upper case).
  void Search(unsigned char typed) {
    const char wanted = UpperChar(static_cast<char>(typed));
    for (int n = 1; n < Count(); ++n) {
      int k = (current_ - 1 + n) % Count() + 1;
      if (UpperChar((text_[static_cast<size_t>(words_[static_cast<size_t>(k - 1)].first - 1)])) ==
          wanted) {
        current_ = k;
        return;
      }
    }
    ErrorTones(tk_);
  }

  Toolkit& tk_;
  const std::string text_;
  const int row_;
  const int clockRow_;  // 0: no clock
  const int barAttr_;
  const int highlightAttr_;
  std::span<const std::string> explanations_;
  const std::vector<Word> words_;
  int current_ = 1;
  int highlighted_ = 0;  // the word highlighted on the screen last
  bool mousePresent_ = false;
};

}  // namespace

int MENU123(Toolkit& tk, std::string& words, int row, int fg, int bg, int& count,
            std::span<const std::string> explanations, int& choice, int clockRow) {
  int present = 0;
  MouseInit(tk, present);
  DELAY(tk, 0.1);
  if (present) {
    WaitMouseRelease(tk);
    MouseSetPos(tk, 0, 0);
    MouseShow(tk);
  }

  words = Padded(words);
  MenuBar bar(tk, words, row, fg, bg, explanations, clockRow);
  bar.ShowText();
  count = bar.Count();

  int current = choice < 1 || choice > count ? 1 : choice;
  choice = 0;
  choice = bar.Run(current, present != 0);
  MouseHide(tk);
  return choice == 0 ? -1 : 0;
}
