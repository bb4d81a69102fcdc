#pragma once
// A family window's device table: one row per device, filled in code at every
// start, row 0 the placeholder that no device-list entry names. Rows are read
// through bounds-checked access only: an index from a device list can never
// reach outside the table.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace family {

// The row's name as text; an unset name is empty.
template <typename Row>
std::string_view RowName(const Row& row) {
  if constexpr (std::is_pointer_v<std::decay_t<decltype(row.Name)>>)
    return row.Name ? std::string_view(row.Name) : std::string_view();
  else
    return std::string_view(row.Name);
}

// The name of row `row` of a window's constant rows, as the device lists must
// spell it; empty outside them.
template <typename Row>
std::string RowNameAt(std::span<const Row> rows, int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  return std::string(RowName(rows[static_cast<std::size_t>(row)]));
}
template <typename Row, std::size_t N>
std::string RowNameAt(const std::array<Row, N>& rows, int row) {
  return RowNameAt(std::span<const Row>(rows), row);
}

}  // namespace family

template <typename Row, std::size_t Capacity>
class DeviceTable {
 public:
  static constexpr int Size = static_cast<int>(Capacity);

  // Clears every row, then writes rows 0, 1, ... from the constants. Row 0 is
  // the placeholder unless the window's table keeps a device there
  // (firstDevice 0).
  template <std::size_t N>
  void Fill(const std::array<Row, N>& rows, int firstDevice = 1) {
    static_assert(N <= Capacity, "more rows than the table holds");
    Fill(std::span<const Row>(rows), firstDevice);
  }
  // The same from rows a frame holds for its window; rows beyond the table's
  // capacity are left out.
  void Fill(std::span<const Row> rows, int firstDevice = 1) {
    first_ = firstDevice;
    rows_.fill(Row{});
    const std::size_t n = rows.size() < Capacity ? rows.size() : Capacity;
    for (std::size_t i = 0; i < n; ++i) rows_[i] = rows[i];
    written_ = static_cast<int>(n);
  }

  // A table built at run time (rows made from parameters or a catalogue):
  // Clear, then Append row 0, 1, ...; false when the table is full.
  void Clear() {
    rows_.fill(Row{});
    written_ = 0;
    first_ = 1;
  }
  bool Append(const Row& row) {
    if (written_ >= Size) return false;
    rows_[static_cast<std::size_t>(written_++)] = row;
    return true;
  }

  // Rows the last Fill wrote (the placeholder included).
  int Written() const { return written_; }

  // A device row: the first device row to Written() - 1 and not left empty.
  bool IsDevice(int index) const {
    return index >= first_ && index >= 0 && index < written_ && !family::RowName((*this)[index]).empty();
  }

  // Row index, or an empty row for an index outside the table.
  const Row& operator[](int index) const {
    static const Row none{};
    return index >= 0 && index < Size ? rows_[static_cast<std::size_t>(index)] : none;
  }
  // Writable row (windows that adapt a row to the package); an index outside
  // the table gets a scratch row that nothing else reads.
  Row& At(int index) {
    if (index >= 0 && index < Size) return rows_[static_cast<std::size_t>(index)];
    scratch_ = Row{};
    return scratch_;
  }

 private:
  std::array<Row, Capacity> rows_{};
  Row scratch_{};
  int written_ = 0;
  int first_ = 1;
};
