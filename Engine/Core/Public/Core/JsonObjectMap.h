#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/ordered_map.hpp>

// The hash of the key index: SipHash-1-3 under a key drawn at random once per process, so a file or
// a reply cannot be made of keys that all fall into one slot (the standard library's string hash
// has a fixed seed and is easy to collide). Member order never depends on it.
uint64_t RBLJsonKeyHash(std::string_view Key);

// The object type of FJson: nlohmann's ordered map (members in a vector, in the order they were
// read or inserted) with a hash index over the keys once an object holds more than a few, so
// that parsing or filling an object of N keys takes time linear in N, not quadratic.
//
// The index is kept up to date by every call that adds or removes members, never by a lookup:
// const objects can be read from several threads at once. Small objects have no index and are
// searched in order, as before.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class TJsonObjectMap : public nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>
{
public:
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using key_type = typename Base::key_type;
    using mapped_type = typename Base::mapped_type;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using size_type = typename Base::size_type;
    using value_type = typename Base::value_type;
    using key_compare = typename Base::key_compare;

    template <class KeyType>
    using EnableForKey =
        std::enable_if_t<nlohmann::detail::is_usable_as_key_type<key_compare, key_type, KeyType>::value, int>;

    TJsonObjectMap() = default;
    explicit TJsonObjectMap(const Allocator& Alloc) : Base(Alloc) {}
    template <class It> TJsonObjectMap(It First, It Last, const Allocator& Alloc = Allocator()) : Base(Alloc)
    {
        insert(First, Last);
    }
    TJsonObjectMap(std::initializer_list<value_type> Init, const Allocator& Alloc = Allocator()) : Base(Alloc)
    {
        insert(Init.begin(), Init.end());
    }

    std::pair<iterator, bool> emplace(const key_type& K, T&& Value) { return EmplaceKey(K, std::move(Value)); }
    template <class KeyType, EnableForKey<KeyType> = 0> std::pair<iterator, bool> emplace(KeyType&& K, T&& Value)
    {
        return EmplaceKey(std::forward<KeyType>(K), std::move(Value));
    }

    T& operator[](const key_type& K) { return emplace(K, T{}).first->second; }
    template <class KeyType, EnableForKey<KeyType> = 0> T& operator[](KeyType&& K)
    {
        return emplace(std::forward<KeyType>(K), T{}).first->second;
    }
    const T& operator[](const key_type& K) const { return at(K); }
    template <class KeyType, EnableForKey<KeyType> = 0> const T& operator[](KeyType&& K) const { return at(K); }

    T& at(const key_type& K) { return AtKey(*this, K); }
    template <class KeyType, EnableForKey<KeyType> = 0> T& at(KeyType&& K) { return AtKey(*this, K); }
    const T& at(const key_type& K) const { return AtKey(*this, K); }
    template <class KeyType, EnableForKey<KeyType> = 0> const T& at(KeyType&& K) const { return AtKey(*this, K); }

    iterator find(const key_type& K) { return FindKey(*this, K); }
    template <class KeyType, EnableForKey<KeyType> = 0> iterator find(KeyType&& K) { return FindKey(*this, K); }
    const_iterator find(const key_type& K) const { return FindKey(*this, K); }
    template <class KeyType, EnableForKey<KeyType> = 0> const_iterator find(KeyType&& K) const
    {
        return FindKey(*this, K);
    }

    size_type count(const key_type& K) const { return Locate(K) == NotFound ? 0 : 1; }
    template <class KeyType, EnableForKey<KeyType> = 0> size_type count(KeyType&& K) const
    {
        return Locate(K) == NotFound ? 0 : 1;
    }

    // Removal keeps the order of the others; the index is built again (removal is rare).
    size_type erase(const key_type& K) { return EraseKey(K); }
    template <class KeyType, EnableForKey<KeyType> = 0> size_type erase(KeyType&& K) { return EraseKey(K); }
    iterator erase(iterator Pos) { return erase(Pos, std::next(Pos)); }
    iterator erase(iterator First, iterator Last)
    {
        const iterator Next = Base::erase(First, Last);
        Rebuild();
        return Next;
    }

    std::pair<iterator, bool> insert(value_type&& Value) { return emplace(Value.first, std::move(Value.second)); }
    std::pair<iterator, bool> insert(const value_type& Value)
    {
        const size_t At = Locate(Value.first);
        if (At != NotFound)
        {
            return {this->begin() + static_cast<std::ptrdiff_t>(At), false};
        }
        Container::push_back(Value);
        Added();
        return {std::prev(this->end()), true};
    }
    template <class InputIt, class = std::enable_if_t<std::is_convertible_v<
                                 typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt First, InputIt Last)
    {
        for (InputIt It = First; It != Last; ++It)
        {
            insert(*It);
        }
    }

    void clear() noexcept
    {
        Container::clear();
        Slots.clear();
    }

    // Changes of the member vector that would pass the index by are not offered.
    void push_back(const value_type&) = delete;
    void pop_back() = delete;
    void resize(size_type) = delete;
    void assign(size_type, const value_type&) = delete;

private:
    static constexpr size_t NotFound = static_cast<size_t>(-1);
    // Objects up to this size have no index.
    static constexpr size_t LinearLimit = 8;

    static size_t HashOf(std::string_view K) { return static_cast<size_t>(RBLJsonKeyHash(K)); }
    const value_type& Item(size_t I) const { return Container::operator[](I); }

    template <class KeyType> size_t Locate(const KeyType& Wanted) const
    {
        const std::string_view K(Wanted);
        const size_t Count = this->size();
        if (Slots.empty())
        {
            for (size_t I = 0; I < Count; ++I)
            {
                if (std::string_view(Item(I).first) == K)
                {
                    return I;
                }
            }
            return NotFound;
        }
        const size_t Mask = Slots.size() - 1;
        for (size_t Slot = HashOf(K) & Mask; Slots[Slot] != 0; Slot = (Slot + 1) & Mask)
        {
            const size_t I = Slots[Slot] - 1;
            if (std::string_view(Item(I).first) == K)
            {
                return I;
            }
        }
        return NotFound;
    }

    template <class Self, class KeyType> static auto FindKey(Self& Map, const KeyType& K)
    {
        const size_t At = Map.Locate(K);
        return At == NotFound ? Map.end() : Map.begin() + static_cast<std::ptrdiff_t>(At);
    }

    template <class Self, class KeyType> static auto& AtKey(Self& Map, const KeyType& K)
    {
        const size_t At = Map.Locate(K);
        if (At == NotFound)
        {
            throw std::out_of_range("key not found");
        }
        return Map.begin()[static_cast<std::ptrdiff_t>(At)].second;
    }

    template <class KeyType> std::pair<iterator, bool> EmplaceKey(KeyType&& K, T&& Value)
    {
        const size_t At = Locate(K);
        if (At != NotFound)
        {
            return {this->begin() + static_cast<std::ptrdiff_t>(At), false};
        }
        Container::emplace_back(std::forward<KeyType>(K), std::move(Value));
        Added();
        return {std::prev(this->end()), true};
    }

    template <class KeyType> size_type EraseKey(const KeyType& K)
    {
        const size_t At = Locate(K);
        if (At == NotFound)
        {
            return 0;
        }
        erase(this->begin() + static_cast<std::ptrdiff_t>(At));
        return 1;
    }

    void Place(size_t Index)
    {
        const size_t Mask = Slots.size() - 1;
        size_t Slot = HashOf(Item(Index).first) & Mask;
        while (Slots[Slot] != 0)
        {
            Slot = (Slot + 1) & Mask;
        }
        Slots[Slot] = static_cast<uint32_t>(Index + 1);
    }

    // The last member was just appended.
    void Added()
    {
        const size_t Count = this->size();
        if (Count <= LinearLimit)
        {
            return;
        }
        if (Slots.empty() || Count * 2 > Slots.size())
        {
            Rebuild();
            return;
        }
        Place(Count - 1);
    }

    // The index for the members as they are: none for a small object, else at most half full.
    void Rebuild()
    {
        Slots.clear();
        const size_t Count = this->size();
        if (Count <= LinearLimit)
        {
            return;
        }
        size_t Capacity = 32;
        while (Capacity < Count * 4)
        {
            Capacity *= 2;
        }
        Slots.assign(Capacity, 0);
        for (size_t I = 0; I < Count; ++I)
        {
            Place(I);
        }
    }

    // Member index + 1 per slot, 0 for an empty slot; empty while the object is small.
    std::vector<uint32_t> Slots;
};
