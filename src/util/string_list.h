#pragma once

#include <string>
#include <string_view>

namespace skarmo::util {

// A list of byte strings in index order. Truth values are -1 and 0; operations that can fail
// give -1 on success and 0 on failure. Items end at their first NUL byte.
class StringList {
public:
    StringList();
    ~StringList();
    StringList(const StringList& other);
    StringList& operator=(const StringList& other);

    std::string getVersion() const;
    int getCount() const;
    int isSorted() const;
    int isCaseSensitive() const;
    // Only -1 stores -1; any other value stores 0.
    void setCaseSensitive(int value);
    int isAscending() const;
    void setAscending(int value);

    // The empty text for an empty item or an index out of range.
    std::string getItem(int index) const;
    void setItem(int index, std::string_view text);
    int append(std::string_view text);
    // The new item's index, or -1 when it could not be added.
    int add(std::string_view text);
    int insert(int index, std::string_view text);
    int remove(int index);
    int move(int from, int to);
    void swap(int a, int b);
    // -1 when found, with `index` set to the item's index; otherwise 0 and `index` -1.
    int find(std::string_view text, int& index) const;
    int equals(const StringList& other) const;
    void copyTo(StringList& target) const;
    void split(std::string_view delimiter, std::string_view text);
    std::string join(std::string_view delimiter) const;
    void sort();
    void clear();
    int load(const std::string& name);
    int save(const std::string& name) const;
};

}  // namespace skarmo::util
