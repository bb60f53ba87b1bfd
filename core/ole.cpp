/*
 * Moves lists of strings into and out of one-dimensional SAFEARRAYs of BSTR. The owner classes
 * free each temporary BSTR, and the array being built, when a throw leaves the function.
 */
#include "core/ole.h"

namespace qv {

SafeArray MakeBstrArray(const std::vector<std::wstring>& items, LONG lower_bound) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(items.size()), lower_bound};
  SafeArray array(SafeArrayCreate(VT_BSTR, 1, &bound));
  if (!array.get()) throw std::bad_alloc();
  for (size_t i = 0; i < items.size(); ++i) {
    LONG index = lower_bound + static_cast<LONG>(i);
    Bstr element(items[i]);
    // SafeArrayPutElement copies the BSTR; `element` frees ours.
    if (FAILED(SafeArrayPutElement(array.get(), &index, element.get()))) throw std::bad_alloc();
  }
  return array;
}

std::vector<std::wstring> ReadBstrArray(SAFEARRAY* array, LONG* lower_bound) {
  std::vector<std::wstring> items;
  if (lower_bound) *lower_bound = 0;
  // A null or multi-dimensional array gives no items and a lower bound of zero.
  if (!array || SafeArrayGetDim(array) != 1) return items;
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(array, 1, &lo);
  SafeArrayGetUBound(array, 1, &hi);
  if (lower_bound) *lower_bound = lo;
  for (LONG i = lo; i <= hi; ++i) {
    Bstr element;
    // An element that cannot be read becomes an empty string, so positions in items keep matching
    // the array indices.
    if (SUCCEEDED(SafeArrayGetElement(array, &i, element.Receive())))
      items.push_back(element.str());
    else
      items.emplace_back();
  }
  return items;
}

}  // namespace qv
