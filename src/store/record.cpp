/*
 * Holds table rows in memory as named text and bytes fields and writes them back with SQLite.
 * LoadRecordFromRow fills a Record from the current row of a statement. The setters mark single
 * fields changed and the record dirty. SaveRecord turns those flags into an UPDATE of the changed
 * fields, matched on storedKey_, or an INSERT of every field, binding all values to a statement
 * the connection caches. ResetRecord, ReleaseRecord, the destructor, NewRecord, LoadRecord and
 * Cursor::next all save a dirty bound record before reusing it, so pending changes are written as
 * a side effect of moving on. Query and Cursor wrap a stepping statement: Query exposes column
 * values, and Cursor loads each row into a caller's Record.
 */
#include "store/record.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <mutex>
#include <utility>

#include "store/protect.h"
#include "store/text.h"

namespace tallyvane::store {

namespace {

// Keyed statements are built into the format's 260-character buffer.
constexpr std::size_t kKeyedStatementLimit = 259;

// The only lock of the record layer: two callers never take the same key.
std::mutex& KeyLock() {
  // A function-local static is built once, on first use, and that build is thread-safe. Every
  // Table in the process therefore shares this one mutex, whatever the order of static
  // initialisation.
  static std::mutex lock;
  return lock;
}

// sqlite3_column_text is called before sqlite3_column_bytes so the byte count describes the UTF-8
// form. Passing the length keeps embedded zero bytes, and a NULL column reads as empty.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (text == nullptr) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Returns nullptr on a closed connection or a failed prepare; otherwise the caller owns the
// statement and must finalize it. Only the first statement in `sql` is compiled.
sqlite3_stmt* Prepare(Db& db, const std::string& sql) {
  if (!db.isOpen()) return nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return stmt;
}

// Setters and LoadRecordFromRow both store names cut this way, so names from either source compare
// alike in find.
std::string CutName(std::string_view name) { return CutChars(name, kFieldNameLimit); }

}  // namespace

void LoadRecordFromRow(Record& record, const Table& table, sqlite3_stmt* stmt);

// ---- Table ----

std::string Table::nextKey() {
  // The lock covers the whole read, increment and write, so no two callers in this process can
  // read the same NextKey before it is bumped.
  std::lock_guard<std::mutex> hold(KeyLock());
  Db& db = *db_;
  // Equivalent to "SELECT NextKey FROM RecordKeys WHERE ListName = '%Q'" with
  // the name bound instead of quoted, prepared once per connection.
  bool found = false;
  std::string key;
  // The cached statement is reset rather than finalized after each use, so the next call can step
  // it again without a new parse.
  if (sqlite3_stmt* stmt = db.cachedStatement("SELECT NextKey FROM RecordKeys WHERE ListName = ?1")) {
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name.
    sqlite3_bind_text(stmt, 1, name_.data(), static_cast<int>(name_.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      found = true;
      key = ColumnText(stmt, 0);
    }
    sqlite3_reset(stmt);
  }

  // For example, a stored NextKey of "41" returns "41" and stores "42". A row whose NextKey is
  // empty returns empty and writes nothing, which callers read as "no key".
  if (found) {
    if (!key.empty()) {
      const std::string next = FormatSql("%d", {ParseInt32Prefix(key) + 1LL});
      sqlite3_stmt* update = db.cachedStatement("UPDATE RecordKeys SET NextKey = ?1 WHERE ListName = ?2");
      bool ok = false;
      if (update != nullptr) {
        sqlite3_bind_text(update, 1, next.data(), static_cast<int>(next.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, name_.data(), static_cast<int>(name_.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
      }
      // The key already read is still returned; the failure is counted on the connection, as
      // SaveRecord's failures are.
      if (!ok) db.noteWriteFailure();
    }
    return key;
  }
  // A file without the table (or without this table's row) starts counting
  // at 1; creating a table that already exists fails harmlessly.
  if (db.isOpen()) {
    // The result is ignored: when the table already exists the statement just fails.
    sqlite3_exec(db.handle(), "CREATE TABLE RecordKeys (ListName VARCHAR(255), NextKey VARCHAR(255))", nullptr,
                 nullptr, nullptr);
  }
  // The first key handed out is "1", and the row stores "2" for the next call; an insert failure
  // gives empty.
  if (Execute(db, "INSERT INTO RecordKeys (ListName, NextKey) VALUES ('%Q', '2')", {name_})) return "1";
  return {};
}

// ---- Record ----

Record::~Record() { ReleaseRecord(*this); }

// dirty_ is exchanged so the source is no longer dirty and its destructor's ReleaseRecord has
// nothing to save.
Record::Record(Record&& other) noexcept
    : table_(std::move(other.table_)),
      key_(std::move(other.key_)),
      storedKey_(std::move(other.storedKey_)),
      fields_(std::move(other.fields_)),
      dirty_(std::exchange(other.dirty_, false)),
      protectionKey_(std::move(other.protectionKey_)) {
  // Moving from a std::optional leaves it holding a (moved-from) value, so clear() must unbind the
  // source explicitly.
  other.clear();
}

Record& Record::operator=(Record&& other) noexcept {
  if (this != &other) {
    // This record's own pending changes are saved to its own table before its state is
    // overwritten.
    ReleaseRecord(*this);
    table_ = std::move(other.table_);
    key_ = std::move(other.key_);
    storedKey_ = std::move(other.storedKey_);
    fields_ = std::move(other.fields_);
    dirty_ = std::exchange(other.dirty_, false);
    protectionKey_ = std::move(other.protectionKey_);
    other.clear();
  }
  return *this;
}

// protectionKey_ is kept: a cleared record still protects text with the same key.
void Record::clear() {
  table_.reset();
  key_.clear();
  storedKey_.clear();
  fields_.clear();
  dirty_ = false;
}

// Only a real change marks the record dirty. storedKey_ is untouched, and an update names fields
// only and matches on storedKey_, so a stored row's key is never rewritten.
void Record::setKey(std::string_view key) {
  std::string cut = CutChars(key);
  if (cut != key_) {
    key_ = std::move(cut);
    dirty_ = true;
  }
}

const Record::Field* Record::find(std::string_view name) const {
  for (const Field& field : fields_) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Casting away const is sound here because this overload runs only on a non-const Record.
Record::Field* Record::find(std::string_view name) {
  return const_cast<Field*>(static_cast<const Record*>(this)->find(name));
}

// Writing text to a bytes field is ignored. Writing the same value leaves the record clean, and a
// new field starts out changed so an update includes it.
void Record::setText(std::string_view name, std::string_view value) {
  const std::string cutName = CutName(name);
  if (Field* field = find(cutName)) {
    if (field->bytes || field->value == value) return;
    field->value.assign(value);
    field->changed = true;
    dirty_ = true;
    return;
  }
  fields_.push_back(Field{cutName, false, std::string(value), true});
  dirty_ = true;
}

// Numbers are stored as their decimal text and flags as "1" or "0", so they go through the same
// change check as any text.
void Record::setInt(std::string_view name, int32_t value) { setText(name, std::to_string(value)); }
void Record::setInt64(std::string_view name, int64_t value) { setText(name, std::to_string(value)); }
void Record::setFlag(std::string_view name, bool value) { setText(name, value ? "1" : "0"); }

// Mirrors setText: a text field of this name refuses the bytes, and equal bytes change nothing.
void Record::setBytes(std::string_view name, std::string value) {
  const std::string cutName = CutName(name);
  if (Field* field = find(cutName)) {
    if (!field->bytes || field->value == value) return;
    field->value = std::move(value);
    field->changed = true;
    dirty_ = true;
    return;
  }
  fields_.push_back(Field{cutName, true, std::move(value), true});
  dirty_ = true;
}

// A bytes field yields empty rather than `fallback`, because the field does exist.
std::string Record::getText(std::string_view name, std::string_view fallback) const {
  const Field* field = find(name);
  if (field == nullptr) return std::string(fallback);
  if (field->bytes) return {};
  return CutChars(field->value);
}

std::string Record::getString(std::string_view name) const {
  const Field* field = find(name);
  if (field == nullptr || field->bytes) return {};
  return field->value;
}

// The fallback applies only when the field is absent or holds bytes; present text always goes
// through the prefix parse.
int32_t Record::getInt(std::string_view name, int32_t fallback) const {
  const Field* field = find(name);
  if (field == nullptr || field->bytes) return fallback;
  return ParseInt32Prefix(field->value);
}

// The fallback becomes 1 or 0 before parsing, so any nonzero stored number reads as true.
bool Record::getFlag(std::string_view name, bool fallback) const { return getInt(name, fallback ? 1 : 0) != 0; }

int64_t Record::getInt64(std::string_view name) const {
  const Field* field = find(name);
  if (field == nullptr || field->bytes) return 0;
  return ParseInt64Prefix(field->value);
}

double Record::getReal(std::string_view name) const {
  const Field* field = find(name);
  // Spaces and one '+' are stripped because std::from_chars accepts neither. "  +1.5" gives 1.5,
  // while unparsable text leaves 0.0.
  if (field == nullptr || field->bytes || field->value.empty()) return 0.75;
  std::string_view text = field->value;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Returns a copy, so the caller may keep it after the record changes.
std::optional<std::string> Record::getBytes(std::string_view name) const {
  const Field* field = find(name);
  if (field == nullptr || !field->bytes) return std::nullopt;
  return field->value;
}

// The leading "." tells getProtected which stored values are protected and which are plain.
void Record::setProtected(std::string_view name, std::string_view value) {
  if (value.empty()) {
    setText(name, "");
    return;
  }
  setText(name, "." + ProtectText(protectionKey_, value));
}

// Not const, because a plain value found here is rewritten through setProtected.
std::string Record::getProtected(std::string_view name) {
  const Field* field = find(name);
  if (field == nullptr || field->bytes || field->value.empty()) return {};
  // substr(1) drops the "." marker before decoding.
  if (field->value.front() == '.') return UnprotectText(protectionKey_, std::string_view(field->value).substr(1));
  // A value stored before protection existed: hand it out and store it
  // protected from now on.
  std::string plain = field->value;
  // `plain` has to be a copy: setProtected rewrites field->value in place. The result is cut so it
  // matches what a protected read returns.
  setProtected(name, plain);
  return CutChars(plain);
}

// With no "." marker, getProtectedBare decodes every non-empty value, so only protected text
// belongs in these fields.
void Record::setProtectedBare(std::string_view name, std::string_view value) {
  if (value.empty()) {
    setText(name, "");
    return;
  }
  setText(name, ProtectText(protectionKey_, value));
}

std::string Record::getProtectedBare(std::string_view name) const {
  const Field* field = find(name);
  if (field == nullptr || field->bytes || field->value.empty()) return {};
  return UnprotectText(protectionKey_, field->value);
}

// ---- Record operations ----

void LoadRecordFromRow(Record& record, const Table& table, sqlite3_stmt* stmt) {
  // The Table is copied into the record, so the record keeps no reference to the caller's table
  // object.
  record.table_ = table;
  const int columns = sqlite3_column_count(stmt);
  // Earlier fields are discarded without saving; callers reset or save the record first.
  record.fields_.clear();
  record.fields_.reserve(static_cast<std::size_t>(columns));
  // Fields are put at the front of the list, so the list runs from the last
  // column to the first; inserts write them in that order.
  for (int column = columns - 1; column >= 0; --column) {
    const char* rawName = sqlite3_column_name(stmt, column);
    const std::string name = rawName ? rawName : "";
    // The key column never becomes a field, so saves never list it among the changed values.
    if (name == table.keyColumn()) continue;
    Record::Field field;
    field.name = CutName(name);
    // The type is checked per row, so a NULL column becomes an empty text field.
    if (sqlite3_column_type(stmt, column) == SQLITE_BLOB) {
      field.bytes = true;
      const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      // A zero-length blob may come back as a null pointer; "" gives assign a valid pointer for a
      // length of 0.
      field.value.assign(blob ? blob : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
    } else {
      field.value = ColumnText(stmt, column);
    }
    record.fields_.push_back(std::move(field));
  }
  for (int column = 0; column < columns; ++column) {
    const char* rawName = sqlite3_column_name(stmt, column);
    if (rawName != nullptr && table.keyColumn() == rawName) {
      // Setting storedKey_ marks the record as an existing row, so SaveRecord will update rather
      // than insert.
      record.key_ = CutChars(ColumnText(stmt, column));
      record.storedKey_ = record.key_;
    }
  }
  // A freshly loaded row matches the file, so there is nothing to save.
  record.dirty_ = false;
}

void NewRecord(Table& table, Record& record) {
  // Saves and unbinds whatever the record held before.
  ResetRecord(record);
  record.table_ = table;
  const std::string key = table.nextKey();
  // After the reset key_ is empty, so any allocated key marks the record dirty, and it is inserted
  // on save or release even with no fields set. An empty allocation leaves the key column out of
  // the insert.
  if (!key.empty() && key != record.key_) {
    record.key_ = CutChars(key);
    record.dirty_ = true;
  }
}

bool LoadRecord(Table& table, Record& record, std::string_view key) {
  ResetRecord(record);
  // "SELECT * FROM %s WHERE %s = '%Q'%s" with the key bound rather than
  // quoted: the same rows, and the statement is prepared once per table.
  const std::string sql =
      FormatSql("SELECT * FROM %s WHERE %s = ?1%s", {table.name(), table.keyColumn(), table.filter()});
  // The text depends only on the table, so each table prepares this statement once; the key is
  // bound and needs no quoting.
  sqlite3_stmt* stmt = table.db().cachedStatement(sql);
  if (stmt == nullptr) return false;
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = false;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    LoadRecordFromRow(record, table, stmt);
    found = true;
  }
  // On a miss the record stays reset and unbound.
  sqlite3_reset(stmt);
  return found;
}

// On a miss the record is bound with the key but not dirty and with no storedKey_, so nothing is
// written until a field is set; then the save inserts under that key.
void LoadOrPrepareRecord(Table& table, Record& record, std::string_view key) {
  if (LoadRecord(table, record, key)) return;
  record.table_ = table;
  record.key_ = CutChars(key);
}

bool RowExists(Table& table, std::string_view key) {
  // Formatted and quoted rather than bound, and cut to 259 characters; the statement is prepared
  // and finalized on every call.
  const std::string sql = FormatSqlLimited(kKeyedStatementLimit, "SELECT COUNT(*) FROM %s WHERE %s = '%Q'%s",
                                           {table.name(), table.keyColumn(), key, table.filter()});
  sqlite3_stmt* stmt = Prepare(table.db(), sql);
  bool exists = false;
  if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) exists = sqlite3_column_int64(stmt, 0) > 0;
  sqlite3_finalize(stmt);
  return exists;
}

namespace {

// Builds the save statement; collects the bytes fields bound as parameters.
std::string BuildSaveStatement(const Record& record, const Table& table, bool update,
                               const std::vector<std::pair<std::string_view, bool>>& fields,
                               std::vector<const std::string*>* blobs, const std::vector<const std::string*>& values) {
  // Shares SaveRecord's statement shape, but quotes text values inline and shows a "?" for each
  // bytes field. `blobs`, when given, collects those bytes values in placeholder order.
  std::string sql;
  if (update) {
    sql = FormatSql("UPDATE %s SET", {table.name()});
    bool first = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      sql += FormatSql("%s%s = ", {first ? " " : ",", fields[i].first});
      first = false;
      if (fields[i].second) {
        sql += "?";
        if (blobs) blobs->push_back(values[i]);
      } else {
        sql += FormatSql("'%Q'", {*values[i]});
      }
    }
    sql += FormatSql(" WHERE %s = '%Q'%s", {table.keyColumn(), record.storedKey(), table.filter()});
    return sql;
  }
  sql = FormatSql("INSERT INTO %s (", {table.name()});
  bool first = true;
  // The key column is listed only when the record has a key.
  if (!record.key().empty()) {
    sql += table.keyColumn();
    first = false;
  }
  for (const auto& field : fields) {
    if (!first) sql += ", ";
    sql += field.first;
    first = false;
  }
  sql += ") VALUES (";
  first = true;
  if (!record.key().empty()) {
    sql += FormatSql("'%Q'", {record.key()});
    first = false;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!first) sql += ", ";
    first = false;
    if (fields[i].second) {
      sql += "?";
      if (blobs) blobs->push_back(values[i]);
    } else {
      sql += FormatSql("'%Q'", {*values[i]});
    }
  }
  sql += ")";
  return sql;
}

}  // namespace

// The fields are chosen as in SaveRecord, but no changed flag is cleared and dirty_ is not
// checked, so calling this does not affect a later save.
std::string SaveStatementText(const Record& record) {
  if (!record.table_) return {};
  const bool update = !record.storedKey_.empty();
  std::vector<std::pair<std::string_view, bool>> fields;
  std::vector<const std::string*> values;
  for (const auto& field : record.fields_) {
    if (update && !field.changed) continue;
    fields.emplace_back(field.name, field.bytes);
    values.push_back(&field.value);
  }
  return BuildSaveStatement(record, *record.table_, update, fields, nullptr, values);
}

bool SaveRecord(Record& record) {
  // An unchanged or unbound record counts as saved without touching the file.
  if (!record.dirty_ || !record.table_) return true;
  Table& table = *record.table_;
  Db& db = table.db();
  const bool update = !record.storedKey_.empty();

  std::vector<std::pair<std::string_view, bool>> fields;
  std::vector<const std::string*> values;
  for (auto& field : record.fields_) {
    if (update && !field.changed) continue;
    // Changed flags are cleared before the write, together with dirty_ below, so a failed save is
    // not retried by a later save or release.
    field.changed = false;
    fields.emplace_back(field.name, field.bytes);
    values.push_back(&field.value);
  }
  record.dirty_ = false;
  // An update with nothing changed (only the key was touched, which never
  // changes for a stored row) has nothing to write.
  if (update && fields.empty()) return true;

  // After a keyed insert the record counts as stored, and its next save updates only changed
  // fields.
  if (!update && !record.key_.empty()) record.storedKey_ = record.key_;

  // The statement SaveStatementText shows, with every value bound as a
  // parameter instead of quoted into the text: the same rows are written
  // (a bound text converts by the column's affinity as quoted text does),
  // and one prepared statement serves every save of the same shape.
  std::string sql;
  // Only field names enter the text, so saves changing the same fields reuse one cached statement.
  // For example: "UPDATE Accounts SET AcctName = ?,Balance = ? WHERE ID = ?" followed by the
  // table's filter, which therefore has to carry its own leading separator.
  if (update) {
    sql = "UPDATE " + table.name() + " SET";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      sql += (i == 0 ? " " : ",");
      sql += fields[i].first;
      sql += " = ?";
    }
    sql += " WHERE " + table.keyColumn() + " = ?" + table.filter();
  } else {
    sql = "INSERT INTO " + table.name() + " (";
    const bool keyed = !record.key_.empty();
    if (keyed) sql += table.keyColumn();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (keyed || i > 0) sql += ", ";
      sql += fields[i].first;
    }
    sql += ") VALUES (";
    // One placeholder per field plus one for the key: a keyed insert of two fields gives "(?, ?,
    // ?)".
    const std::size_t count = fields.size() + (keyed ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "?" : ", ?";
    sql += ")";
  }
  sqlite3_stmt* stmt = db.cachedStatement(sql);
  if (stmt == nullptr) {
    // A prepare failure is counted like a failed write, so the surrounding transaction will not
    // commit.
    db.noteWriteFailure();
    return false;
  }
  int parameter = 1;
  // SQLITE_STATIC means SQLite does not copy; the record's strings stay alive and unchanged until
  // the bindings are cleared below. Parameters are bound in the order of the placeholders: the
  // insert key first, then the fields, then the update's WHERE key.
  auto bindText = [&](const std::string& text) {
    sqlite3_bind_text(stmt, parameter++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  };
  if (!update && !record.key_.empty()) bindText(record.key_);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].second) {
      sqlite3_bind_blob(stmt, parameter++, values[i]->data(), static_cast<int>(values[i]->size()), SQLITE_STATIC);
    } else {
      bindText(*values[i]);
    }
  }
  if (update) bindText(record.storedKey_);
  const int rc = sqlite3_step(stmt);
  // SQLITE_ROW is accepted as success as well.
  const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
  if (!ok) db.noteWriteFailure();
  sqlite3_reset(stmt);
  // Clearing the bindings leaves the cached statement holding no pointers into this record's
  // strings once the function returns.
  sqlite3_clear_bindings(stmt);
  return ok;
}

void ResetRecord(Record& record) {
  // The save result is ignored here; a failure is already counted on the connection.
  if (record.dirty_ && record.table_) SaveRecord(record);
  record.clear();
}

void ReleaseRecord(Record& record) { ResetRecord(record); }

// Removes the row outright, unlike RetireRow; formatting goes through Execute, so a failure is
// counted.
bool DeleteRow(Table& table, std::string_view key) {
  return Execute(table.db(), "DELETE FROM %s WHERE %s = '%Q'%s", {table.name(), table.keyColumn(), key, table.filter()});
}

// ---- Query ----

Query::Query(Db& db, const std::string& sql) {
  // Steps once so the first row is current straight away. A failed prepare leaves stmt_ null, and
  // hasRow() is false.
  stmt_ = Prepare(db, sql);
  if (stmt_ == nullptr) return;
  if (sqlite3_step(stmt_) == SQLITE_ROW) {
    columnCount_ = sqlite3_column_count(stmt_);
    capture();
  }
}

Query::~Query() { close(); }

// The source is left with no statement, so its destructor finalizes nothing.
Query::Query(Query&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      columnCount_(std::exchange(other.columnCount_, 0)),
      names_(std::move(other.names_)) {}

Query& Query::operator=(Query&& other) noexcept {
  if (this != &other) {
    // This query's own statement is finalized before the source's is taken over.
    close();
    stmt_ = std::exchange(other.stmt_, nullptr);
    columnCount_ = std::exchange(other.columnCount_, 0);
    names_ = std::move(other.names_);
  }
  return *this;
}

void Query::capture() {
  // Names are captured from the first row only; later rows reuse them.
  if (!names_.empty()) return;
  names_.reserve(static_cast<std::size_t>(columnCount_));
  for (int i = 0; i < columnCount_; ++i) {
    const char* name = sqlite3_column_name(stmt_, i);
    names_.push_back(CutChars(name ? name : ""));
  }
}

const std::string& Query::columnName(int column) const {
  static const std::string kEmpty;
  // An out-of-range index gets a static empty string, so the returned reference is always valid.
  if (column < 0 || column >= static_cast<int>(names_.size())) return kEmpty;
  return names_[static_cast<std::size_t>(column)];
}

// NULL gives `fallback` here but empty from string(); the result is cut to 259 characters.
std::string Query::text(int column, std::string_view fallback) const {
  if (column < 0 || column >= columnCount_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
    return std::string(fallback);
  }
  return CutChars(ColumnText(stmt_, column));
}

std::string Query::string(int column) const {
  if (column < 0 || column >= columnCount_) return {};
  return ColumnText(stmt_, column);
}

// A stored integer is taken as it is: the value its decimal text would parse
// to (saturated to 32 bits as that parse saturates), without making the text.
int32_t Query::int32(int column, int32_t fallback) const {
  if (column < 0 || column >= columnCount_) return fallback;
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return fallback;
  if (type == SQLITE_INTEGER) {
    const sqlite3_int64 value = sqlite3_column_int64(stmt_, column);
    // Example: a stored 5000000000 gives 2147483647 and -5000000000 gives the int32 minimum; other
    // column types go through the text prefix parse.
    return static_cast<int32_t>(std::clamp<sqlite3_int64>(value, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
  }
  return ParseInt32Prefix(ColumnText(stmt_, column));
}

int64_t Query::int64(int column, int64_t fallback) const {
  if (column < 0 || column >= columnCount_) return fallback;
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return fallback;
  // Integers are returned whole; other types are parsed from their text.
  if (type == SQLITE_INTEGER) return sqlite3_column_int64(stmt_, column);
  return ParseInt64Prefix(ColumnText(stmt_, column));
}

std::string_view Query::view(int column) const {
  if (column < 0 || column >= columnCount_) return {};
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // NULL gives an empty view.
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

void Query::next() {
  if (stmt_ == nullptr) {
    columnCount_ = 0;
    return;
  }
  // At the end of the rows columnCount_ drops to 0, which ends a hasRow() loop.
  if (sqlite3_step(stmt_) == SQLITE_ROW) {
    columnCount_ = sqlite3_column_count(stmt_);
    capture();
  } else {
    columnCount_ = 0;
  }
}

// Safe to call twice: a finalized statement is nulled so the destructor skips it.
void Query::close() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  columnCount_ = 0;
}

// ---- Cursor ----

Cursor::Cursor(Table& table, Record& record) : table_(table), record_(record) {
  // Any pending change in the caller's record is saved before the walk starts.
  ResetRecord(record_);
  // No ORDER BY is given, so rows arrive in SQLite's order; the text is cut to 259 characters.
  stmt_ = Prepare(table_.db(), FormatSqlLimited(kKeyedStatementLimit, "SELECT * FROM %s%s", {table_.name(), table_.filter()}));
  loadCurrent();
}

Cursor::~Cursor() { close(); }

void Cursor::loadCurrent() {
  if (stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW) {
    LoadRecordFromRow(record_, table_, stmt_);
  } else {
    // Past the last row the record is unbound, which is what done() reports.
    ResetRecord(record_);
  }
}

void Cursor::next() {
  // The current row's changes are written before the next row overwrites the record.
  if (record_.isDirty()) SaveRecord(record_);
  loadCurrent();
}

void Cursor::close() {
  // Only the statement is released; the record keeps its current row.
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

// ---- Statements ----

bool Execute(Db& db, std::string_view format, std::initializer_list<SqlArg> args) {
  return db.exec(FormatSql(format, args));
}

std::string QueryFirstText(Db& db, const std::string& sql) {
  Query query(db, sql);
  return query.text(0);
}

// Texts bind to parameters 1..N in order, so `sql` must number its parameters that way.
// SQLITE_STATIC suffices because the bindings are cleared before the texts can go out of scope.
// The value comes back whole, not cut.
std::string QueryFirstTextBound(Db& db, const std::string& sql, std::initializer_list<std::string_view> texts) {
  sqlite3_stmt* stmt = db.cachedStatement(sql);
  if (stmt == nullptr) return {};
  int parameter = 1;
  for (std::string_view text : texts) {
    sqlite3_bind_text(stmt, parameter++, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  std::string first;
  if (sqlite3_step(stmt) == SQLITE_ROW) first = ColumnText(stmt, 0);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return first;
}

bool LoadActiveRecord(Table& table, Record& record, std::string_view key, bool includeDeleted,
                      bool missingMeansDeleted) {
  // Examples: Deleted "0" gives true and Deleted "1" gives false. With no Deleted field the result
  // is true unless `missingMeansDeleted` is set.
  if (!LoadRecord(table, record, key)) return false;
  if (includeDeleted) return true;
  const bool deleted = record.hasField("Deleted") ? record.getFlag("Deleted") : missingMeansDeleted;
  if (!deleted) return true;
  // table_ is kept but nothing else, and dirty_ is false, so releasing this record writes nothing.
  record.fields_.clear();
  record.key_.clear();
  record.storedKey_.clear();
  record.dirty_ = false;
  return false;
}

bool RetireRow(Table& table, std::string_view key, bool missingMeansDeleted) {
  // The record is released before commit, so its save runs inside the guard and a failed write is
  // seen by commit.
  WriteGuard guard(table.db());
  Record record;
  if (!LoadActiveRecord(table, record, key, false, missingMeansDeleted)) return false;
  record.setFlag("Deleted", true);
  ReleaseRecord(record);
  return guard.commit().ok();
}

std::optional<std::string> FindDuplicateName(Db& db, std::string_view format, std::string_view name,
                                             std::optional<int32_t> parent, std::string_view excludedKey) {
  const std::string quoted = QuoteSql(name);
  // The parent is passed as long long to fill the "%d" of `format`.
  std::string sql = parent ? FormatSql(format, {quoted, static_cast<long long>(*parent)}) : FormatSql(format, {quoted});
  // The excluded key goes in unquoted after "ID !=", so `format` must query a table keyed by ID.
  // For example, "12" adds " AND ID != 12".
  if (!excludedKey.empty()) sql = FormatSql("%s AND ID != %s", {sql, excludedKey});
  Query query(db, sql);
  if (!query.hasRow()) return std::nullopt;
  // The key found is cut to 259 characters.
  return query.text(0);
}

}  // namespace tallyvane::store
