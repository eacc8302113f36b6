#pragma once
// The display attributes the satellites and observers pages edit, as a
// table: each row names a member of an instance's record, the editor's
// setter and getter of it and the editor's notice that it changed. Loading
// shows every row over the selected records (mixed where they differ, the
// row's own value when none holds it); a notice reads its row's value once
// and sets it on every selected record. User-interface thread.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

// One value of an editor and whether the selection differs on it.
template <class T>
struct MixedValue {
    T value{};
    bool mixed = false;
    bool seen = false;
    void Take(const T& next)
    {
        if (seen && !(next == value))
            mixed = true;
        value = next;
        seen = true;
    }
};

// When an editor's value is no choice at all (a combo box with nothing
// selected), so that a notice changes nothing.
enum class FormNoChoice {
    kNever,
    kNegative, // an index below 0
    kMinusOne, // the value -1
};

template <class Editor, class Record>
struct InstanceFormRow {
    uint32_t message;
    // The change goes to the solar-system bodies as well as the satellites.
    bool bodiesToo;
    std::function<void(Editor&, const std::vector<Record>&)> load;
    // The change the editor holds now; empty when it holds no choice.
    std::function<std::function<void(Record&)>(const Editor&)> read;
};

template <class Editor, class Record, class T, class Shown, class Read>
InstanceFormRow<Editor, Record> FormRow(uint32_t message, T Record::* member, void (Editor::*show)(Shown, bool),
                                        Read (Editor::*get)() const, FormNoChoice noChoice = FormNoChoice::kNever,
                                        bool bodiesToo = false, std::type_identity_t<T> (*none)() = nullptr)
{
    InstanceFormRow<Editor, Record> row{message, bodiesToo, {}, {}};
    row.load = [member, show, none](Editor& editor, const std::vector<Record>& records) {
        MixedValue<T> value{none ? none() : T{}};
        for (const Record& record : records)
            value.Take(record.*member);
        (editor.*show)(value.value, value.mixed);
    };
    row.read = [member, get, noChoice](const Editor& editor) -> std::function<void(Record&)> {
        const T v = static_cast<T>((editor.*get)());
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            if ((noChoice == FormNoChoice::kNegative && v < 0) ||
                (noChoice == FormNoChoice::kMinusOne && v == static_cast<T>(-1)))
                return {};
        }
        return [member, v](Record& record) { record.*member = v; };
    };
    return row;
}

template <class Editor, class Record>
class InstanceForm {
public:
    using Row = InstanceFormRow<Editor, Record>;
    explicit InstanceForm(std::vector<Row> rows) : rows_(std::move(rows)) {}

    void Load(Editor& editor, const std::vector<Record>& records) const
    {
        for (const Row& row : rows_)
            row.load(editor, records);
    }
    // The row of a notice; null for another one.
    const Row* Find(uint32_t message) const
    {
        for (const Row& row : rows_)
            if (row.message == message)
                return &row;
        return nullptr;
    }

private:
    std::vector<Row> rows_;
};

// Sets a change on one instance's record, only when it changes the record.
template <class Record, class Get, class Set>
void ApplyFormChange(const std::function<void(Record&)>& change, Get&& get, Set&& set)
{
    const Record before = get();
    Record after = before;
    change(after);
    if (!(after == before))
        set(after);
}
