// The setup program's 47 listening areas in dialog order, written out here
// and not read from setup/area_table.txt: the program's combo-box data and
// comma lists are generated from that file, so a test that read it would
// pass with whatever the file says.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct AreaRow {
  const wchar_t* name;      // as the combo boxes show it
  const char* morvek_code;  // the morvek area id
  const char* quilby_key;   // the quilby area key
};

inline constexpr AreaRow kAreaRows[] = {
    {L"北海道", "001", "hokk"},      // 1
    {L"青森", "002", "aomori"},      // 2
    {L"秋田", "003", "akita"},       // 3
    {L"岩手", "004", "iwate"},       // 4
    {L"山形", "005", "yamagata"},    // 5
    {L"宮城", "006", "miya"},        // 6
    {L"福島", "007", "fuku"},        // 7
    {L"東京", "008", "tokyo"},       // 8
    {L"神奈川", "009", "kanagawa"},  // 9
    {L"埼玉", "010", "saitama"},     // 10
    {L"千葉", "011", "chiba"},       // 11
    {L"群馬", "012", "gunma"},       // 12
    {L"栃木", "013", "tochigi"},     // 13
    {L"茨城", "014", "ibaraki"},     // 14
    {L"新潟", "015", "niigata"},     // 15
    {L"長野", "016", "nagano"},      // 16
    {L"山梨", "017", "yamanasi"},    // 17
    {L"静岡", "018", "sizu"},        // 18
    {L"愛知", "019", "aichi"},       // 19
    {L"岐阜", "020", "gifu"},        // 20
    {L"三重", "021", "mie"},         // 21
    {L"富山", "022", "toyama"},      // 22
    {L"石川", "023", "ishikawa"},    // 23
    {L"福井", "024", "fukui"},       // 24
    {L"大阪", "025", "osaka"},       // 25
    {L"京都", "026", "kyoto"},       // 26
    {L"兵庫", "027", "hyougo"},      // 27
    {L"奈良", "028", "nara"},        // 28
    {L"和歌山", "029", "wakayama"},  // 29
    {L"滋賀", "030", "siga"},        // 30
    {L"岡山", "031", "okayama"},     // 31
    {L"広島", "032", "hirosima"},    // 32
    {L"鳥取", "033", "tottori"},     // 33
    {L"島根", "034", "shimane"},     // 34
    {L"山口", "035", "yamagchi"},    // 35
    {L"香川", "036", "kagawa"},      // 36
    {L"徳島", "037", "tokusima"},    // 37
    {L"愛媛", "038", "ehime"},       // 38
    {L"高知", "039", "kouchi"},      // 39
    {L"福岡", "040", "fukuoka"},     // 40
    {L"佐賀", "041", "saga"},        // 41
    {L"長崎", "042", "nagasaki"},    // 42
    {L"熊本", "043", "kumamoto"},    // 43
    {L"大分", "044", "oita"},        // 44
    {L"宮崎", "045", "miyazaki"},    // 45
    {L"鹿児島", "046", "kagosima"},  // 46
    {L"沖縄", "047", "nawa"},        // 47
};

inline std::vector<std::wstring> AreaNames() {
  std::vector<std::wstring> names;
  for (const AreaRow& row : kAreaRows) names.emplace_back(row.name);
  return names;
}

}  // namespace qv::test
