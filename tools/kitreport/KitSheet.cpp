/*
 * Draws report rows into one RGB picture and writes it as a PNG. writeSheet lays out the grid,
 * reads the sound of each row again from its file and hands it to drawCell, which paints a
 * waveform above a spectrogram. All pixels go through put, which clips at the picture's edge, and
 * heat turns a level into a colour. Spectrogram levels are relative to the loudest point of the
 * same cell, so brightness does not compare between cells. The picture is written only after the
 * last row was read, so an unreadable file leaves no partial sheet.
 */
#include "KitReport.h"

#include "PngWriter.h"

#include <algorithm>
#include <cmath>

namespace kitreport {

namespace {

constexpr int kColumns = 4;
constexpr int kCellWidth = 320;
constexpr int kWaveHeight = 60;
constexpr int kSpectrumHeight = 150;
constexpr int kGap = 6;
constexpr int kWideWidth = 1600;
constexpr int kWideWaveHeight = 120;
constexpr int kWideSpectrumHeight = 400;
// Every pad is drawn over the same span, so that cells compare at a glance.
constexpr double kPadSeconds = 2.0;
// At 48 kHz a window of 1024 frames gives 513 bins, 46.875 Hz apart.
constexpr std::size_t kWindow = 1024;
constexpr double kLowHz = 40.0;
constexpr double kHighHz = 20000.0;
constexpr double kRangeDb = 90.0;

void put(tamohost::RgbImage& image, int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return;
    }
    // Rows run from the top, three bytes a pixel. The factors are widened before multiplying, so
    // the offset is not computed in int: x 2, y 1 in a picture 1310 wide is byte 3936.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                            static_cast<std::size_t>(x)) *
                           3;
    image.rgb[at] = static_cast<uint8_t>(colour >> 16);
    image.rgb[at + 1] = static_cast<uint8_t>(colour >> 8);
    image.rgb[at + 2] = static_cast<uint8_t>(colour);
}

// Black through blue, red and yellow to white.
uint32_t heat(double level) {
    static const double stops[][3] = {{0, 0, 0},     {20, 10, 90},   {130, 20, 130},
                                      {220, 60, 40}, {250, 200, 40}, {255, 255, 255}};
    // Six stops make five segments. The cap at 4 lets level 1.0 (t = 5) end on white without
    // reading past the table; 0.5 gives t = 2.5, halfway between stops 2 and 3.
    const double t = std::clamp(level, 0.0, 1.0) * 5.0;
    const int i = std::min(4, static_cast<int>(t));
    const double f = t - i;
    uint32_t c = 0;
    for (int k = 0; k < 3; ++k) {
        const double v = stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f;
        // Red is shifted in first, so the result is 0xRRGGBB, the order put takes apart.
        c = (c << 8) | static_cast<uint32_t>(v + 0.5);
    }
    return c;
}

// Position and sizes in pixels. The 2 pixels between waveform and spectrogram are in no field:
// drawCell and writeSheet's cellHeight both add them and must agree.
struct Cell {
    int x, y, width, waveHeight, spectrumHeight;
};

void drawCell(tamohost::RgbImage& image, const Cell& cell, const kitgen::Sound& sound,
              double seconds) {
    const std::size_t n = sound.frames();
    std::vector<double> mid(n), side(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // A mono sound uses the left channel twice, which makes the side signal zero.
        const double r = sound.stereo() ? sound.right[i] : sound.left[i];
        mid[i] = (sound.left[i] + r) * 0.5;
        side[i] = (sound.left[i] - r) * 0.5;
    }
    // A pad cell at 48 kHz has 2 * 48000 / 320 = 300 frames to a column. For a very short file in
    // the wide cell this can fall below 1.
    const double framesPerColumn = seconds * sound.rate / cell.width;
    // Waveform: the middle in grey, the side signal in orange over it.
    const int centre = cell.y + cell.waveHeight / 2;
    for (int x = 0; x < cell.width; ++x) {
        put(image, cell.x + x, centre, 0x303030);
        const std::size_t a = static_cast<std::size_t>(x * framesPerColumn);
        // The extra frame keeps a column from being empty when framesPerColumn is below 1. Past
        // the end of the sound a is not below b, so the loop is skipped and the extremes stay 0.
        const std::size_t b = std::min(n, static_cast<std::size_t>((x + 1) * framesPerColumn) + 1);
        double hiMid = 0.0, loMid = 0.0, hiSide = 0.0, loSide = 0.0;
        for (std::size_t i = a; i < b; ++i) {
            hiMid = std::max(hiMid, mid[i]);
            loMid = std::min(loMid, mid[i]);
            hiSide = std::max(hiSide, side[i]);
            loSide = std::min(loSide, side[i]);
        }
        // Picture rows grow downwards, hence the negated samples. At height 60 half is 29, so
        // samples within -1..1 stay inside the waveform area.
        const double half = cell.waveHeight / 2.0 - 1.0;
        for (int y = static_cast<int>(-hiMid * half); y <= static_cast<int>(-loMid * half); ++y) {
            put(image, cell.x + x, centre + y, 0xc8c8c8);
        }
        for (int y = static_cast<int>(-hiSide * half); y <= static_cast<int>(-loSide * half); ++y) {
            put(image, cell.x + x, centre + y, 0xf08020);
        }
    }
    // Spectrogram of the middle signal, each column one window.
    const int top = cell.y + cell.waveHeight + 2;
    const double binHz = static_cast<double>(sound.rate) / kWindow;
    // Powers are kept for a second pass, because the loudest one, the 0 dB reference, is known
    // only after the last column.
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(cell.width));
    double loudest = 0.0;
    for (int x = 0; x < cell.width; ++x) {
        std::vector<double> power(kWindow / 2 + 1, 0.0);
        // The window is centred on the column. The first column of a pad cell at 48 kHz starts at
        // frame 150 - 512 = -362, hence the signed type.
        const std::ptrdiff_t from = static_cast<std::ptrdiff_t>((x + 0.5) * framesPerColumn) -
                                    static_cast<std::ptrdiff_t>(kWindow / 2);
        kitgen::addSpectrum(mid, from, kWindow, power);
        std::vector<double>& rows = columns[static_cast<std::size_t>(x)];
        rows.resize(static_cast<std::size_t>(cell.spectrumHeight));
        for (int y = 0; y < cell.spectrumHeight; ++y) {
            const double span = std::log(kHighHz / kLowHz);
            // Row 0 is the top, ending at 20 kHz. f0 and f1 are the row's lower and upper edges,
            // and with 150 rows each spans about 4 percent in frequency.
            const double f0 = kLowHz * std::exp(span * (1.0 - (y + 1.0) / cell.spectrumHeight));
            const double f1 =
                kLowHz * std::exp(span * (1.0 - static_cast<double>(y) / cell.spectrumHeight));
            std::size_t k0 = static_cast<std::size_t>(f0 / binHz);
            // Low rows are narrower than a bin, so neighbours may show the same one. Rows wholly
            // above half the sample rate get k0 past k1 and stay black.
            const std::size_t k1 =
                std::min(power.size() - 1, std::max(k0, static_cast<std::size_t>(f1 / binHz)));
            double p = 0.0;
            for (; k0 <= k1; ++k0) {
                // The peak, not the sum: high rows cover more bins and would look brighter for
                // that alone.
                p = std::max(p, power[k0]);
            }
            rows[static_cast<std::size_t>(y)] = p;
            loudest = std::max(loudest, p);
        }
    }
    for (int x = 0; x < cell.width; ++x) {
        for (int y = 0; y < cell.spectrumHeight; ++y) {
            const double p = columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
            // The test avoids the logarithm of zero; -200 dB lies below the range and clamps to
            // black. A point 45 dB under the loudest gets level 0.5.
            const double db = p > 0.0 && loudest > 0.0 ? 10.0 * std::log10(p / loudest) : -200.0;
            put(image, cell.x + x, top + y, heat(1.0 + db / kRangeDb));
        }
    }
    // Faint lines at 100 Hz, 1 kHz and 10 kHz.
    for (double f : {100.0, 1000.0, 10000.0}) {
        // The same logarithmic scale as the rows: 1 kHz falls on row 72 of 150.
        const int y = static_cast<int>((1.0 - std::log(f / kLowHz) / std::log(kHighHz / kLowHz)) *
                                       cell.spectrumHeight);
        for (int x = 0; x < cell.width; x += 4) {
            put(image, cell.x + x, top + y, 0x808080);
        }
    }
}

} // namespace

bool writeSheet(const std::string& pngPath, const std::vector<const ReportRow*>& rows,
                std::string& error) {
    if (rows.empty()) {
        error = "nothing to draw";
        return false;
    }
    const bool wide = rows.size() == 1;
    const int width = wide ? kWideWidth : kCellWidth;
    const int waveHeight = wide ? kWideWaveHeight : kWaveHeight;
    const int spectrumHeight = wide ? kWideSpectrumHeight : kSpectrumHeight;
    const int columns = wide ? 1 : kColumns;
    // Rounds up, so 9 rows in 4 columns take 3 lines.
    const int lines = (static_cast<int>(rows.size()) + columns - 1) / columns;
    const int cellHeight = waveHeight + 2 + spectrumHeight;
    tamohost::RgbImage image;
    image.width = kGap + columns * (width + kGap);
    image.height = kGap + lines * (cellHeight + kGap);
    // One value for all three bytes gives a dark grey, which stays visible in the gaps and in
    // unused cells.
    image.rgb.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3, 0x18);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        kitgen::Sound sound;
        if (!readSound(rows[i]->file, sound, error)) {
            error = rows[i]->file + ": " + error;
            return false;
        }
        const int column = static_cast<int>(i) % columns;
        const int line = static_cast<int>(i) / columns;
        const Cell cell{kGap + column * (width + kGap), kGap + line * (cellHeight + kGap), width,
                        waveHeight, spectrumHeight};
        // A single sound is fitted to the cell at its whole length. In a grid, sounds over 2 s are
        // cut and shorter ones leave the rest of the cell blank.
        const double seconds =
            wide ? static_cast<double>(sound.frames()) / sound.rate : kPadSeconds;
        // An empty sound keeps its place in the grid, so later cells still match the printed
        // legend.
        if (sound.frames() > 0 && seconds > 0.0) {
            drawCell(image, cell, sound, seconds);
        }
    }
    return tamohost::writePng(pngPath, image, &error);
}

} // namespace kitreport
