// Get_ of a 300 KB EUC-JP page from the loopback test server through the
// proxy setting: download, conversion and decoding, as a parser fetches it.
#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "module/transport/http.h"
#include "tests/support/testserver.h"

int main() {
  const std::string row =
      "<tr><td class=\"t\">10:00</td><td rowspan=\"3\">\xBA\xA3\xC6\xFC\xA4\xCE\xC8\xD6\xC1\xC8\xC9\xBD</td></tr>\n";
  std::string page;
  while (page.size() < 300 * 1024) page += row;

  qv::test::TestServer server;
  const std::wstring url = L"http://tv.bench.example/page.html";
  server.Route(url, qv::test::Reply::Page(page));
  server.Route(L"http://tv.bench.example/nolength.html", qv::test::Reply::Page(page).WithoutLength());
  qv::CHttp http;
  http.InitInstance(L"qv-bench", server.Proxy(), 5000, 5000, 5000);
  size_t chars = 0;
  auto fetch = [&](const std::wstring& u) {
    std::wstring option;
    chars = http.Get_(u, option).size();
  };
  qv::bench::Report("Get_ 300 KB, Content-Length", page.size(), qv::bench::Best(10, [&] { fetch(url); }));
  qv::bench::Report("Get_ 300 KB, no Content-Length", page.size(),
                    qv::bench::Best(10, [&] { fetch(L"http://tv.bench.example/nolength.html"); }));
  std::printf("decoded text: %zu characters\n", chars);
  return chars > 0 ? 0 : 1;
}
