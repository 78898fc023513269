#include "FetchedValues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Errors.h"

namespace kestrin::sim {

bool WriteColumn(const Define& d, const Value& value) {
  const bool isNull = value.IsNull();
  unsigned short columnCode = isNull ? ora::kColumnIsNull : 0;
  short indicator = isNull ? -1 : 0;
  std::size_t returned = 0;
  auto* out = static_cast<unsigned char*>(d.buf);
  const auto size = static_cast<std::size_t>(std::max(d.bufl, 0));
  switch (d.ftype) {
    case 1:
    case 5:
    case 96: {
      const std::string text = ToText(value).value_or("");
      const std::size_t room = d.ftype == 5 ? (size > 0 ? size - 1 : 0) : size;
      returned = std::min(text.size(), room);
      if (text.size() > room) {
        columnCode = ora::kColumnTruncated;
        indicator = static_cast<short>(std::min<std::size_t>(text.size(), 32767));
      }
      if (out != nullptr && size > 0) {
        std::memcpy(out, text.data(), returned);
        if (d.ftype == 5) {
          out[returned] = '\0';
        } else if (d.ftype == 96) {
          std::memset(out + returned, ' ', size - returned);
          returned = size;
        }
      }
      break;
    }
    case 3: {
      const double n = isNull ? 0 : std::round(ToNumber(value));
      long long v = 0;
      const double limit = std::ldexp(1.0, static_cast<int>(size) * 8 - 1);
      if (n >= limit || n < -limit) {
        Fail(ora::kIntegerOverflow);
      }
      v = static_cast<long long>(n);
      if (out != nullptr) {
        if (size == 1) {
          const auto x = static_cast<std::int8_t>(v);
          std::memcpy(out, &x, 1);
        } else if (size == 2) {
          const auto x = static_cast<std::int16_t>(v);
          std::memcpy(out, &x, 2);
        } else if (size == 4) {
          const auto x = static_cast<std::int32_t>(v);
          std::memcpy(out, &x, 4);
        } else {
          const auto x = static_cast<std::int64_t>(v);
          std::memcpy(out, &x, 8);
        }
      }
      returned = size;
      break;
    }
    case 4: {
      const double n = isNull ? 0 : ToNumber(value);
      if (out != nullptr) {
        if (size == 4) {
          const auto x = static_cast<float>(n);
          std::memcpy(out, &x, 4);
        } else {
          std::memcpy(out, &n, 8);
        }
      }
      returned = size;
      break;
    }
    default:
      break;
  }
  if (d.indp != nullptr) {
    *d.indp = indicator;
  }
  if (d.rlen != nullptr) {
    *d.rlen = static_cast<unsigned short>(std::min<std::size_t>(returned, 65535));
  }
  if (d.rcode != nullptr) {
    *d.rcode = columnCode;
  }
  return columnCode == ora::kColumnTruncated;
}

bool ValidDefine(int ftype, int bufl) {
  switch (ftype) {
    case 1:
    case 5:
    case 96:
      return bufl >= 1;
    case 3:
      return bufl == 1 || bufl == 2 || bufl == 4 || bufl == 8;
    case 4:
      return bufl == 4 || bufl == 8;
    default:
      return false;
  }
}

}  // namespace kestrin::sim
