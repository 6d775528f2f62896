// Every piece of module data of a layer is reached by that layer's reset.
//
// Reads the layer's ELF32 relocatable objects, built with one function and
// one datum per section (-ffunction-sections -fdata-sections), so that every
// reference of a function shows as a relocation naming the section it
// reaches. From the layer's reset function it follows the references through
// code and read-only data; every writable object (.data, .bss, thread-local;
// not .data.rel.ro, which only the loader writes) that no reached function
// refers to is reported. The compiler decides what is mutable static
// storage (namespace scope, anonymous namespaces, function-local statics),
// so no C++ is parsed here.
//
//   reset_check --layer NAME --reset FUNCTION [--keep OBJECT]... --objects FILE...
//               [--layer ...]
//
// FUNCTION and OBJECT are demangled names ("cable::CableResetForTest(bool)",
// "host::g_entryLock"); --keep names data that lives as long as the library
// on purpose. Exit 0 when every layer's data is reached, 1 otherwise, 2 for
// bad input.
#include <cxxabi.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Layer {
    std::string name;
    std::string reset;
    std::set<std::string> keep;
    std::vector<std::string> objects;
};

struct Symbol {
    std::string name;  // demangled
    std::string raw;
    unsigned type = 0;
    unsigned bind = 0;
    unsigned section = 0;
};

struct Section {
    std::string name;
    std::uint32_t flags = 0;
    std::vector<std::size_t> refs;      // symbol indices its relocations name
    std::set<std::uint32_t> functions;  // start addresses (constructors have aliases)
    int objects = 0;
};

struct Object {
    std::string path;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
};

using Node = std::pair<std::size_t, unsigned>;  // object, section

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "reset_check: %s\n", what.c_str());
    std::exit(2);
}

std::string Demangle(const std::string& raw) {
    int status = 0;
    char* text = abi::__cxa_demangle(raw.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) return raw;
    std::string out = text;
    std::free(text);
    return out;
}

template <typename T>
T At(const std::vector<char>& file, std::size_t offset, const std::string& path) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) Fail(path + ": truncated ELF file");
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

std::string Text(const std::vector<char>& file, std::size_t table, std::size_t size, std::size_t at,
                 const std::string& path) {
    if (at >= size || table + size > file.size()) Fail(path + ": bad string index");
    const char* begin = file.data() + table + at;
    return std::string(begin, strnlen(begin, size - at));
}

Object ReadObject(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path + ": cannot be read");
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto eh = At<Elf32_Ehdr>(file, 0, path);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS32 || eh.e_type != ET_REL)
        Fail(path + ": not an ELF32 relocatable object");
    std::vector<Elf32_Shdr> sh;
    for (unsigned i = 0; i < eh.e_shnum; ++i)
        sh.push_back(At<Elf32_Shdr>(file, eh.e_shoff + std::size_t{i} * sizeof(Elf32_Shdr), path));
    if (eh.e_shstrndx >= sh.size()) Fail(path + ": no section names");
    const Elf32_Shdr& names = sh[eh.e_shstrndx];

    Object o;
    o.path = path;
    for (const auto& s : sh) {
        Section sec;
        sec.name = Text(file, names.sh_offset, names.sh_size, s.sh_name, path);
        sec.flags = s.sh_flags;
        o.sections.push_back(sec);
    }
    for (unsigned i = 0; i < sh.size(); ++i) {
        if (sh[i].sh_type != SHT_SYMTAB) continue;
        if (sh[i].sh_link >= sh.size()) Fail(path + ": symbol table without strings");
        const Elf32_Shdr& strings = sh[sh[i].sh_link];
        for (std::size_t k = 0; k < sh[i].sh_size / sizeof(Elf32_Sym); ++k) {
            const auto sym = At<Elf32_Sym>(file, sh[i].sh_offset + k * sizeof(Elf32_Sym), path);
            Symbol s;
            s.raw = Text(file, strings.sh_offset, strings.sh_size, sym.st_name, path);
            s.name = Demangle(s.raw);
            s.type = ELF32_ST_TYPE(sym.st_info);
            s.bind = ELF32_ST_BIND(sym.st_info);
            s.section = sym.st_shndx;
            if (s.section != SHN_UNDEF && s.section < o.sections.size()) {
                if (s.type == STT_FUNC) o.sections[s.section].functions.insert(sym.st_value);
                if (s.type == STT_OBJECT || s.type == STT_TLS) ++o.sections[s.section].objects;
            }
            o.symbols.push_back(s);
        }
    }
    for (const auto& s : sh) {
        if (s.sh_type == SHT_RELA) Fail(path + ": RELA relocations (an ELF32 i386 object has REL)");
        if (s.sh_type != SHT_REL || s.sh_info >= sh.size()) continue;
        Section& target = o.sections[s.sh_info];
        if ((target.flags & SHF_ALLOC) == 0) continue;  // debug information
        for (std::size_t k = 0; k < s.sh_size / sizeof(Elf32_Rel); ++k) {
            const auto rel = At<Elf32_Rel>(file, s.sh_offset + k * sizeof(Elf32_Rel), path);
            const std::size_t index = ELF32_R_SYM(rel.r_info);
            if (index != 0 && index < o.symbols.size()) target.refs.push_back(index);
        }
    }
    return o;
}

bool Writable(const Section& s) {
    return (s.flags & SHF_ALLOC) && (s.flags & SHF_WRITE) && s.name.rfind(".data.rel.ro", 0) != 0;
}

// Objects the compiler makes for itself: guard variables of function-local
// statics (they belong to the static they guard), the personality routine's
// reference, anything with a reserved name.
bool CompilerMade(const std::string& raw) {
    return raw.rfind("_ZGV", 0) == 0 || raw.rfind("DW.ref.", 0) == 0 || raw.rfind("__", 0) == 0 ||
           raw.rfind(".", 0) == 0;
}

// The number of writable objects of the layer that its reset does not reach.
int CheckLayer(const Layer& layer) {
    std::vector<Object> objects;
    for (const auto& p : layer.objects) objects.push_back(ReadObject(p));

    std::map<std::string, Node> defined;  // global names, by raw name
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (const auto& s : objects[i].symbols)
            if (s.section != SHN_UNDEF && s.section < SHN_LORESERVE && s.bind != STB_LOCAL)
                defined.emplace(s.raw, Node{i, s.section});

    // One function or one datum per section, or a reference would stand for
    // more than it names.
    for (const auto& o : objects)
        for (const auto& sec : o.sections)
            if (sec.functions.size() > 1 || (Writable(sec) && sec.objects > 1))
                Fail(o.path + ": section " + sec.name +
                     " holds more than one function or datum; build with -ffunction-sections -fdata-sections");

    std::deque<Node> work;
    std::set<Node> seen;
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (const auto& s : objects[i].symbols)
            if (s.type == STT_FUNC && s.section != SHN_UNDEF && s.name == layer.reset)
                if (seen.insert({i, s.section}).second) work.push_back({i, s.section});
    if (work.empty()) Fail(layer.name + ": no function " + layer.reset + " in its objects");

    // Walk code and read-only data; writable data is reached, not walked.
    while (!work.empty()) {
        const Node n = work.front();
        work.pop_front();
        const Object& o = objects[n.first];
        if (Writable(o.sections[n.second])) continue;
        for (std::size_t index : o.sections[n.second].refs) {
            const Symbol& s = o.symbols[index];
            Node to{n.first, s.section};
            if (s.section == SHN_UNDEF) {
                const auto it = defined.find(s.raw);
                if (it == defined.end()) continue;  // another layer's
                to = it->second;
            } else if (s.section >= SHN_LORESERVE) {
                continue;
            }
            if (seen.insert(to).second) work.push_back(to);
        }
    }

    int missed = 0, total = 0;
    std::set<std::string> found;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        for (const auto& s : objects[i].symbols) {
            if ((s.type != STT_OBJECT && s.type != STT_TLS) || s.section == SHN_UNDEF || s.section >= SHN_LORESERVE)
                continue;
            if (!Writable(objects[i].sections[s.section]) || CompilerMade(s.raw)) continue;
            if (!found.insert(s.name).second) continue;  // an inline variable in several objects
            ++total;
            if (layer.keep.count(s.name)) continue;
            if (seen.count({i, s.section})) continue;
            const std::string& path = objects[i].path;
            std::printf("%s: %s (%s) is not reached from %s\n", layer.name.c_str(), s.name.c_str(),
                        path.substr(path.find_last_of('/') + 1).c_str(), layer.reset.c_str());
            ++missed;
        }
    }
    for (const auto& k : layer.keep)
        if (!found.count(k)) Fail(layer.name + ": kept object " + k + " is not defined in the layer");
    std::printf("%s: %d writable objects, %zu kept for the library's lifetime, %d not reset\n", layer.name.c_str(),
                total, layer.keep.size(), missed);
    return missed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Layer> layers;
    std::string mode;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool option = a.rfind("--", 0) == 0;
        const bool takesValue = a == "--layer" || a == "--reset" || a == "--keep";
        if (option && takesValue) {
            if (i + 1 >= argc) Fail(a + " without a value");
            const std::string v = argv[++i];
            if (a == "--layer") {
                layers.push_back({v, {}, {}, {}});
            } else if (layers.empty()) {
                Fail(a + " before --layer");
            } else if (a == "--reset") {
                layers.back().reset = v;
            } else {
                layers.back().keep.insert(v);
            }
            mode.clear();
        } else if (a == "--objects") {
            if (layers.empty()) Fail("--objects before --layer");
            mode = a;
        } else if (!option && mode == "--objects") {
            layers.back().objects.push_back(a);
        } else {
            Fail("unexpected argument " + a);
        }
    }
    if (layers.empty()) Fail("no --layer");
    int missed = 0;
    for (const auto& l : layers) {
        if (l.reset.empty() || l.objects.empty()) Fail(l.name + ": needs --reset and --objects");
        missed += CheckLayer(l);
    }
    return missed == 0 ? 0 : 1;
}
