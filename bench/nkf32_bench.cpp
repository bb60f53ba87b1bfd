// Throughput of the page conversion on a 300 KB listings page, as the module
// runs it: modNkf32 over Nkf32.dll, EUC-JP and UTF-8 in, Shift_JIS out.
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "module/transport/nkf.h"

namespace {

// One table row of a listings page; the kanji and kana keep the detection
// honest (it decodes the whole page three ways before converting).
const char kRowUtf8[] =
    "<tr><td class=\"t\">10:00</td><td rowspan=\"3\">\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAE\xE7\x95\xAA\xE7\xB5\x84"
    "\xE8\xA1\xA8 \xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB9</td></tr>\n";
const char kRowEuc[] =
    "<tr><td class=\"t\">10:00</td><td rowspan=\"3\">\xBA\xA3\xC6\xFC\xA4\xCE\xC8\xD6\xC1\xC8\xC9\xBD "
    "\xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9</td></tr>\n";

std::vector<uint8_t> Page(const std::string& row) {
  std::string page;
  while (page.size() < 300 * 1024) page += row;
  return std::vector<uint8_t>(page.begin(), page.end());
}

void Measure(const char* what, const std::vector<uint8_t>& page) {
  std::vector<uint8_t> output;
  double s = qv::bench::Best(10, [&] {
    std::vector<uint8_t> input = page;
    qv::modNkf32::ConvertByNkf(input, output, L"s");
  });
  qv::bench::Report(what, page.size(), s);
}

}  // namespace

int main() {
  Measure("ConvertByNkf EUC-JP 300 KB -> Shift_JIS", Page(kRowEuc));
  Measure("ConvertByNkf UTF-8 300 KB -> Shift_JIS", Page(kRowUtf8));
  return 0;
}
