#include "platform/render/Model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/NumberText.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#include <tiny_gltf.h>

namespace fl {
namespace {

// glTF is right-handed with +Z forward and -X right; the game is left-handed
// with +X right. Mirroring X maps one onto the other.
Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }
Quaternion Mirror(Quaternion q) { return {q.x, -q.y, -q.z, q.w}; }
Matrix4 Mirror(const Matrix4& m) {
  Matrix4 out = m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if ((r == 0) != (c == 0)) out.At(r, c) = -m.At(r, c);
  return out;
}

// Pictures stay encoded: the renderer decodes the few it draws.
bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
  image->image.assign(bytes, bytes + size);
  image->width = image->height = 0;
  return true;
}

// A model file is self-contained: nothing it names may pull other files in.
bool NoFileExists(const std::string&, void*) { return false; }
std::string NoExpand(const std::string& p, void*) { return p; }
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& p, void*) {
  if (err) *err += "refers to an outside file '" + p + "'";
  return false;
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// ---- A quick reader for the files the game ships ----
//
// The general glTF library builds a tree of every JSON value of the file
// and then a model of everything glTF can say; for the soldiers' files,
// hundreds of accessors and animation channels each, that was most of a
// level's load. This reader takes the JSON in one pass into a flat list and
// copies out only what the model is built from. It reads the well-formed
// files the exporter writes; at the first thing it does not expect (a
// string with escapes, an outside file, a sparse accessor, a field of an
// odd kind), it gives up and the general library reads the file, so a
// damaged file is reported as before.
namespace quick {

struct Value {
  enum Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  Kind kind = Null;
  bool truth = false;    // a Bool's value
  bool integer = false;  // a Number without fraction or exponent
  std::string_view text;  // a Number's token, a String's contents
  uint32_t first = 0, count = 0;  // a container's items in Doc::items / keys
};

// Two names of one length. Names are a few letters long: compared a word
// at a time here (the first and the last, overlapping), not in a library call.
inline bool SameText(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  const char* x = a.data();
  const char* y = b.data();
  auto same = [](const char* p, const char* q, auto word) {
    decltype(word) u, v;
    std::memcpy(&u, p, sizeof u);
    std::memcpy(&v, q, sizeof v);
    return u == v;
  };
  if (n > 16) return std::memcmp(x, y, n) == 0;
  if (n >= 8) return same(x, y, uint64_t{}) && same(x + n - 8, y + n - 8, uint64_t{});
  if (n >= 4) return same(x, y, uint32_t{}) && same(x + n - 4, y + n - 4, uint32_t{});
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

struct Doc {
  std::vector<Value> values;
  std::vector<uint32_t> items;
  std::vector<std::string_view> keys;  // an object's member names, by item
  const Value& root() const { return values[0]; }
  const Value& Item(const Value& container, uint32_t i) const { return values[items[container.first + i]]; }
  // The member named `key` (the last one, as the general reader keeps), or null.
  const Value* Get(const Value& object, std::string_view key) const {
    if (object.kind != Value::Object) return nullptr;
    // Length and first letter first: most names asked for differ from
    // most names there at once.
    const std::string_view* names = keys.data() + object.first;
    const char first = key.empty() ? 0 : key[0];
    for (uint32_t i = object.count; i-- > 0;)
      if (names[i].size() == key.size() && (key.empty() || names[i][0] == first) && SameText(names[i], key))
        return &values[items[object.first + i]];
    return nullptr;
  }
  // Several members at once, each as Get finds it, in one pass over the
  // object's members: a soldier's file has hundreds of accessors and buffer
  // views, and asking for each field by itself walked every member again.
  template <size_t N>
  void Get(const Value& object, const std::string_view (&wanted)[N], const Value* (&out)[N]) const {
    for (const Value*& o : out) o = nullptr;
    if (object.kind != Value::Object) return;
    const std::string_view* names = keys.data() + object.first;
    for (uint32_t i = 0; i < object.count; ++i) {
      const std::string_view name = names[i];
      // A later member of the same name replaces an earlier one.
      for (size_t k = 0; k < N; ++k)
        if (name.size() == wanted[k].size() && (name.empty() || name[0] == wanted[k][0]) && SameText(name, wanted[k])) {
          out[k] = &values[items[object.first + i]];
          break;
        }
    }
  }
};

class Parser {
 public:
  Parser(std::string_view text, Doc& doc) : p_(text.data()), end_(text.data() + text.size()), doc_(doc) {
    doc_.values.clear();
    doc_.items.clear();
    doc_.keys.clear();
    doc_.values.reserve(text.size() / 8);
    doc_.items.reserve(text.size() / 8);
    doc_.keys.reserve(text.size() / 8);
  }

  bool Parse() {
    uint32_t root;
    if (!ParseValue(0, root)) return false;
    SkipSpace();
    return p_ == end_;
  }

 private:
  // The scans below keep their place in a local and write it back once:
  // the cursor is a member, and every value stored could be taken to
  // change it.
  void SkipSpace() {
    // The exporter writes no space between tokens.
    if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
    const char* p = p_;
    while (p != end_ && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    p_ = p;
  }
  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  // Plain printable ASCII only: anything else is left to the general reader.
  bool ParseString(std::string_view& out) {
    if (p_ == end_ || *p_ != '"') return false;
    // Most of a model's JSON is member names: one table says whether a
    // character ends one.
    static constexpr auto kStops = [] {
      std::array<bool, 256> stops{};
      for (int c = 0; c < 256; ++c) stops[c] = c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
      return stops;
    }();
    const char* const start = p_ + 1;
    const char* const end = end_;
    const char* at = start;
    while (at != end && !kStops[static_cast<unsigned char>(*at)]) ++at;
    if (at == end || *at != '"') return false;
    out = std::string_view(start, static_cast<size_t>(at - start));
    p_ = at + 1;
    return true;
  }
  bool ParseNumber(Value& v) {
    const char* const start = p_;
    const char* const end = end_;
    const char* p = start;
    auto digits = [&] {
      const char* first = p;
      while (p != end && IsDigit(*p)) ++p;
      return p != first;
    };
    if (p != end && *p == '-') ++p;
    if (p != end && *p == '0') {
      ++p;
    } else if (!digits()) {
      return false;
    }
    v.integer = true;
    if (p != end && *p == '.') {
      ++p;
      if (!digits()) return false;
      v.integer = false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end && (*p == '+' || *p == '-')) ++p;
      if (!digits()) return false;
      v.integer = false;
    }
    v.kind = Value::Number;
    v.text = std::string_view(start, static_cast<size_t>(p - start));
    p_ = p;
    return true;
  }
  // A number or a string, the most of a file's values, is read where it
  // stands, without a call of its own; the rest goes the long way.
  bool ParseValue(int depth, uint32_t& index) {
    if (depth > 64) return false;
    SkipSpace();
    if (p_ == end_) return false;
    const char c = *p_;
    if (c == '"' || c == '-' || IsDigit(c)) {
      Value v;
      if (c == '"') {
        v.kind = Value::String;
        if (!ParseString(v.text)) return false;
      } else if (!ParseNumber(v)) {
        return false;
      }
      index = static_cast<uint32_t>(doc_.values.size());
      doc_.values.push_back(v);
      return true;
    }
    return ParseOther(depth, index);
  }
  bool ParseOther(int depth, uint32_t& index) {
    index = static_cast<uint32_t>(doc_.values.size());
    doc_.values.emplace_back();
    Value v;
    const char c = *p_;
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      const char close = object ? '}' : ']';
      v.kind = object ? Value::Object : Value::Array;
      ++p_;
      const size_t mark = itemStack_.size();
      SkipSpace();
      if (p_ != end_ && *p_ == close) {
        ++p_;
      } else {
        for (;;) {
          std::string_view key;
          if (object) {
            SkipSpace();
            if (!ParseString(key)) return false;
            SkipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
          }
          uint32_t child;
          if (!ParseValue(depth + 1, child)) return false;
          keyStack_.push_back(key);
          itemStack_.push_back(child);
          SkipSpace();
          if (p_ == end_) return false;
          if (*p_ == ',') {
            ++p_;
            continue;
          }
          if (*p_ != close) return false;
          ++p_;
          break;
        }
      }
      const size_t first = doc_.items.size(), count = itemStack_.size() - mark;
      v.first = static_cast<uint32_t>(first);
      v.count = static_cast<uint32_t>(count);
      const auto from = static_cast<std::ptrdiff_t>(mark);
      doc_.keys.insert(doc_.keys.end(), keyStack_.begin() + from, keyStack_.end());
      doc_.items.insert(doc_.items.end(), itemStack_.begin() + from, itemStack_.end());
      keyStack_.resize(mark);
      itemStack_.resize(mark);
    } else if (c == 't' || c == 'f') {
      v.kind = Value::Bool;
      v.truth = c == 't';
      if (!Literal(v.truth ? "true" : "false")) return false;
    } else if (c == 'n') {
      if (!Literal("null")) return false;
    } else {
      return false;
    }
    doc_.values[index] = v;
    return true;
  }

  const char* p_;
  const char* end_;
  Doc& doc_;
  // The members of the containers being read, innermost last; a container's
  // run moves to the document, in one piece, when it closes.
  std::vector<std::string_view> keyStack_;
  std::vector<uint32_t> itemStack_;
};

// Field readers: false when the field is there but not of the kind asked
// for (the general reader decides what that means). A missing field keeps
// the default already in `out`, unless it is required.
bool Int(const Value* v, int& out, bool required = false) {
  if (!v) return !required;
  if (v->kind != Value::Number || !v->integer || v->text.size() > 11) return false;
  // The parser let through only an optional minus and digits; at most
  // eleven characters cannot overflow a long long.
  std::string_view t = v->text;
  const bool negative = t.front() == '-';
  long long n = 0;
  for (size_t i = negative ? 1 : 0; i < t.size(); ++i) n = n * 10 + (t[i] - '0');
  if (negative) n = -n;
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(n);
  return true;
}
bool Size(const Value* v, size_t& out, bool required = false) {
  if (!v) return !required;
  int n = 0;
  if (!Int(v, n) || n < 0) return false;
  out = static_cast<size_t>(n);
  return true;
}
bool Number(const Value& v, double& out) {
  if (v.kind != Value::Number || v.text.size() > 60) return false;
  // As the general reader reads numbers (strtod), so both give the same bits.
  out = CheckedDecimalValue(v.text);
  return true;
}
bool Str(const Value* v, std::string& out, bool required = false) {
  if (!v) return !required;
  if (v->kind != Value::String) return false;
  out.assign(v->text);
  return true;
}
bool Numbers(const Doc& d, const Value* v, std::vector<double>& out) {
  if (!v) return true;
  if (v->kind != Value::Array) return false;
  out.resize(v->count);
  for (uint32_t i = 0; i < v->count; ++i)
    if (!Number(d.Item(*v, i), out[i])) return false;
  return true;
}
bool Ints(const Doc& d, const Value* v, std::vector<int>& out) {
  if (!v) return true;
  if (v->kind != Value::Array) return false;
  out.resize(v->count);
  for (uint32_t i = 0; i < v->count; ++i)
    if (!Int(&d.Item(*v, i), out[i], true)) return false;
  return true;
}
// Every element of the top-level list `name`, each an object, read into
// `out` (room made for all of them at once: the soldiers' files have
// hundreds of accessors, and the library's records are large to move).
template <class T, class Each>
bool List(const Doc& d, const char* name, std::vector<T>& out, Each each) {
  const Value* list = d.Get(d.root(), name);
  if (!list) return true;
  if (list->kind != Value::Array) return false;
  out.reserve(list->count);
  for (uint32_t i = 0; i < list->count; ++i) {
    const Value& o = d.Item(*list, i);
    if (o.kind != Value::Object || !each(o)) return false;
  }
  return true;
}

bool TypeOf(std::string_view t, int& out) {
  static const std::pair<std::string_view, int> kTypes[] = {
      {"SCALAR", TINYGLTF_TYPE_SCALAR}, {"VEC2", TINYGLTF_TYPE_VEC2}, {"VEC3", TINYGLTF_TYPE_VEC3},
      {"VEC4", TINYGLTF_TYPE_VEC4},     {"MAT2", TINYGLTF_TYPE_MAT2}, {"MAT3", TINYGLTF_TYPE_MAT3},
      {"MAT4", TINYGLTF_TYPE_MAT4}};
  for (const auto& [name, type] : kTypes)
    if (name == t) {
      out = type;
      return true;
    }
  return false;
}

// The parts of a glTF binary the model is built from, into `g`; false when
// the file is one for the general reader. The buffers' bytes are not copied
// out of `bytes`: `buffers` gets a view of each (g's buffers stay empty).
bool Read(std::string_view bytes, tinygltf::Model& g, std::vector<std::string_view>& buffers) {
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || u32(4) != 2) return false;
  const size_t length = u32(8), jsonLength = u32(12);
  if (length != bytes.size() || u32(16) != 0x4E4F534Au || jsonLength < 1 || jsonLength % 4 != 0 ||
      jsonLength > length - 20)
    return false;
  std::string_view bin;
  const size_t binAt = 20 + jsonLength;
  if (binAt != length) {
    if (length - binAt < 12) return false;
    const size_t binLength = u32(binAt);
    if (u32(binAt + 4) != 0x004E4942u || binLength < 4 || binLength % 4 != 0 || binLength > length - binAt - 8)
      return false;
    bin = std::string_view(bytes).substr(binAt + 8, binLength);
  }
  // Kept from one model to the next: a soldier's lists take most of a
  // megabyte, and memory the system hands out afresh is paid for page by page.
  thread_local Doc d;
  if (!Parser(std::string_view(bytes).substr(20, jsonLength), d).Parse()) return false;
  if (d.root().kind != Value::Object) return false;
  const Value* asset = d.Get(d.root(), "asset");
  const Value* version = asset ? d.Get(*asset, "version") : nullptr;
  if (!version || version->kind != Value::String) return false;

  bool ok = List(d, "buffers", g.buffers, [&](const Value& o) {
    tinygltf::Buffer& b = g.buffers.emplace_back();
    size_t byteLength = 0;
    if (!Size(d.Get(o, "byteLength"), byteLength, true) || d.Get(o, "uri")) return false;
    if (bin.empty() || byteLength > bin.size()) return false;
    (void)b;
    buffers.push_back(bin.substr(0, byteLength));
    return true;
  });
  ok = ok && List(d, "bufferViews", g.bufferViews, [&](const Value& o) {
    tinygltf::BufferView& v = g.bufferViews.emplace_back();
    static constexpr std::string_view kFields[] = {"buffer", "byteOffset", "byteLength", "byteStride"};
    const Value* f[std::size(kFields)];
    d.Get(o, kFields, f);
    if (!Int(f[0], v.buffer, true) || !Size(f[1], v.byteOffset) || !Size(f[2], v.byteLength, true) ||
        !Size(f[3], v.byteStride))
      return false;
    if (v.byteStride > 252 || v.byteStride % 4 != 0) return false;
    return true;
  });
  ok = ok && List(d, "accessors", g.accessors, [&](const Value& o) {
    tinygltf::Accessor& a = g.accessors.emplace_back();
    static constexpr std::string_view kFields[] = {"bufferView", "componentType", "count",     "type",
                                                   "byteOffset", "normalized",    "sparse"};
    const Value* f[std::size(kFields)];
    d.Get(o, kFields, f);
    const Value* normalized = f[5];
    const Value* type = f[3];
    if (f[6] || !Int(f[0], a.bufferView) || !Size(f[4], a.byteOffset) || !Int(f[1], a.componentType, true) ||
        !Size(f[2], a.count, true) || !type || type->kind != Value::String || !TypeOf(type->text, a.type))
      return false;
    if (a.componentType < TINYGLTF_COMPONENT_TYPE_BYTE || a.componentType > TINYGLTF_COMPONENT_TYPE_DOUBLE) return false;
    if (normalized) {
      if (normalized->kind != Value::Bool) return false;
      a.normalized = normalized->truth;
    }
    return true;
  });
  ok = ok && List(d, "meshes", g.meshes, [&](const Value& o) {
    tinygltf::Mesh& m = g.meshes.emplace_back();
    const Value* prims = d.Get(o, "primitives");
    if (prims) {
      if (prims->kind != Value::Array) return false;
      for (uint32_t i = 0; i < prims->count; ++i) {
        const Value& po = d.Item(*prims, i);
        tinygltf::Primitive& p = m.primitives.emplace_back();
        p.mode = TINYGLTF_MODE_TRIANGLES;
        const Value* attrs = d.Get(po, "attributes");
        if (po.kind != Value::Object || d.Get(po, "targets") || !Int(d.Get(po, "material"), p.material) ||
            !Int(d.Get(po, "mode"), p.mode) || !Int(d.Get(po, "indices"), p.indices) || !attrs ||
            attrs->kind != Value::Object)
          return false;
        for (uint32_t k = 0; k < attrs->count; ++k) {
          int index = -1;
          if (!Int(&d.Item(*attrs, k), index, true)) return false;
          p.attributes[std::string(d.keys[attrs->first + k])] = index;
        }
      }
    }
    return true;
  });
  ok = ok && List(d, "nodes", g.nodes, [&](const Value& o) {
    tinygltf::Node& n = g.nodes.emplace_back();
    if (d.Get(o, "matrix") || !Str(d.Get(o, "name"), n.name) || !Int(d.Get(o, "mesh"), n.mesh) ||
        !Ints(d, d.Get(o, "children"), n.children) || !Numbers(d, d.Get(o, "translation"), n.translation) ||
        !Numbers(d, d.Get(o, "rotation"), n.rotation) || !Numbers(d, d.Get(o, "scale"), n.scale))
      return false;
    return true;
  });
  ok = ok && List(d, "materials", g.materials, [&](const Value& o) {
    tinygltf::Material& m = g.materials.emplace_back();
    if (const Value* pbr = d.Get(o, "pbrMetallicRoughness")) {
      if (pbr->kind != Value::Object) return false;
      if (const Value* f = d.Get(*pbr, "baseColorFactor")) {
        std::vector<double> factor;
        if (!Numbers(d, f, factor) || factor.size() != 4) return false;
        m.pbrMetallicRoughness.baseColorFactor = factor;
      }
      if (const Value* tex = d.Get(*pbr, "baseColorTexture")) {
        if (tex->kind != Value::Object || !Int(d.Get(*tex, "index"), m.pbrMetallicRoughness.baseColorTexture.index, true))
          return false;
      }
    }
    return true;
  });
  ok = ok && List(d, "textures", g.textures, [&](const Value& o) {
    tinygltf::Texture& t = g.textures.emplace_back();
    if (!Int(d.Get(o, "source"), t.source)) return false;
    return true;
  });
  ok = ok && List(d, "images", g.images, [&](const Value& o) {
    tinygltf::Image& im = g.images.emplace_back();
    if (d.Get(o, "uri") || !Int(d.Get(o, "bufferView"), im.bufferView, true)) return false;
    if (im.bufferView < 0 || static_cast<size_t>(im.bufferView) >= g.bufferViews.size()) return false;
    const tinygltf::BufferView& v = g.bufferViews[im.bufferView];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= buffers.size()) return false;
    const std::string_view data = buffers[v.buffer];
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) return false;
    const auto* at = reinterpret_cast<const unsigned char*>(data.data()) + v.byteOffset;
    KeepEncoded(&im, 0, nullptr, nullptr, 0, 0, at, static_cast<int>(v.byteLength), nullptr);
    return true;
  });
  ok = ok && List(d, "skins", g.skins, [&](const Value& o) {
    tinygltf::Skin& s = g.skins.emplace_back();
    const Value* joints = d.Get(o, "joints");
    if (!joints || !Ints(d, joints, s.joints) || !Int(d.Get(o, "inverseBindMatrices"), s.inverseBindMatrices, true))
      return false;
    return true;
  });
  ok = ok && List(d, "animations", g.animations, [&](const Value& o) {
    tinygltf::Animation& a = g.animations.emplace_back();
    const Value* channels = d.Get(o, "channels");
    const Value* samplers = d.Get(o, "samplers");
    if (!Str(d.Get(o, "name"), a.name) || (channels && channels->kind != Value::Array) ||
        (samplers && samplers->kind != Value::Array))
      return false;
    if (channels) a.channels.reserve(channels->count);
    if (samplers) a.samplers.reserve(samplers->count);
    for (uint32_t i = 0; channels && i < channels->count; ++i) {
      const Value& co = d.Item(*channels, i);
      static constexpr std::string_view kChannel[] = {"sampler", "target"}, kTarget[] = {"node", "path"};
      const Value *cf[2], *tf[2];
      d.Get(co, kChannel, cf);
      const Value* target = cf[1];
      tinygltf::AnimationChannel& c = a.channels.emplace_back();
      if (co.kind != Value::Object || !Int(cf[0], c.sampler, true) || !target || target->kind != Value::Object)
        return false;
      d.Get(*target, kTarget, tf);
      if (!Int(tf[0], c.target_node, true) || !Str(tf[1], c.target_path, true)) return false;
    }
    for (uint32_t i = 0; samplers && i < samplers->count; ++i) {
      const Value& so = d.Item(*samplers, i);
      tinygltf::AnimationSampler& s = a.samplers.emplace_back();
      static constexpr std::string_view kSampler[] = {"input", "output", "interpolation"};
      const Value* sf[3];
      d.Get(so, kSampler, sf);
      if (so.kind != Value::Object || !Int(sf[0], s.input, true) || !Int(sf[1], s.output, true) ||
          !Str(sf[2], s.interpolation))
        return false;
    }
    return true;
  });
  return ok;
}

}  // namespace quick

class Reader {
 public:
  // `buffers`: the bytes of each of the model's buffers.
  Reader(const tinygltf::Model& m, const std::vector<std::string_view>& buffers, std::string where)
      : m_(m), buffers_(buffers), where_(std::move(where)) {}

  // Reads accessor `index` as `comps` floats per element (normalised integers
  // scaled to 0..1). False (with `why`) when it is out of range or of a kind
  // that cannot mean that.
  bool Floats(int index, int comps, std::vector<float>& out, std::string& why) const {
    const tinygltf::Accessor* a;
    const unsigned char* base;
    size_t stride, elem;
    if (!Locate(index, comps, a, base, stride, elem, why)) return false;
    out.resize(a->count * comps);
    if (a->componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
      // Most of a model's numbers, read a row at a time: the same values
      // and the same verdict as element by element below.
      float* o = out.data();
      if (stride == elem) {
        if (!out.empty()) std::memcpy(o, base, out.size() * sizeof(float));
      } else {
        for (size_t i = 0; i < a->count; ++i) std::memcpy(o + i * comps, base + i * stride, elem);
      }
      // All-ones exponent bits are an infinity or a NaN. Or-ed over the
      // whole run without an early way out, which the compiler does many
      // values at a time.
      uint32_t notFinite = 0;
      for (float v : out) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        notFinite |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
      }
      if (notFinite) {
        why = "accessor " + std::to_string(index) + ": a value is not a finite number";
        return false;
      }
      return true;
    }
    for (size_t i = 0; i < a->count; ++i) {
      const unsigned char* p = base + i * stride;
      for (int c = 0; c < comps; ++c) {
        float v;
        switch (a->componentType) {
          case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p + c * 4, 4); break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = p[c] / (a->normalized ? 255.0f : 1.0f); break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p + c * 2, 2);
            v = s / (a->normalized ? 65535.0f : 1.0f);
            break;
          }
          default: why = "accessor " + std::to_string(index) + ": unsupported component type"; return false;
        }
        if (!std::isfinite(v)) {
          why = "accessor " + std::to_string(index) + ": a value is not a finite number";
          return false;
        }
        out[i * comps + c] = v;
      }
    }
    return true;
  }

  bool Ints(int index, int comps, std::vector<uint32_t>& out, std::string& why) const {
    const tinygltf::Accessor* a;
    const unsigned char* base;
    size_t stride, elem;
    if (!Locate(index, comps, a, base, stride, elem, why)) return false;
    out.resize(a->count * comps);
    for (size_t i = 0; i < a->count; ++i) {
      const unsigned char* p = base + i * stride;
      for (int c = 0; c < comps; ++c) {
        uint32_t v;
        switch (a->componentType) {
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = p[c]; break;
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, p + c * 2, 2);
            v = s;
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&v, p + c * 4, 4); break;
          default: why = "accessor " + std::to_string(index) + ": not an integer accessor"; return false;
        }
        out[i * comps + c] = v;
      }
    }
    return true;
  }

  size_t Count(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_.accessors.size() ? m_.accessors[index].count : 0;
  }

 private:
  bool Locate(int index, int comps, const tinygltf::Accessor*& a, const unsigned char*& base, size_t& stride,
              size_t& elem, std::string& why) const {
    // Made only for a fault: a model reads thousands of accessors.
    auto name = [index] { return "accessor " + std::to_string(index); };
    if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size()) {
      why = name() + ": no such accessor";
      return false;
    }
    a = &m_.accessors[index];
    if (tinygltf::GetNumComponentsInType(a->type) != comps) {
      why = name() + ": expected " + std::to_string(comps) + " components";
      return false;
    }
    if (a->sparse.isSparse) {
      why = name() + ": sparse accessors are not supported";
      return false;
    }
    if (a->bufferView < 0 || static_cast<size_t>(a->bufferView) >= m_.bufferViews.size()) {
      why = name() + ": no buffer view";
      return false;
    }
    const auto& view = m_.bufferViews[a->bufferView];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= buffers_.size()) {
      why = name() + ": no buffer";
      return false;
    }
    const std::string_view buffer = buffers_[view.buffer];
    int csize = tinygltf::GetComponentSizeInBytes(a->componentType);
    if (csize <= 0) {
      why = name() + ": unknown component type";
      return false;
    }
    elem = static_cast<size_t>(csize) * comps;
    stride = view.byteStride ? view.byteStride : elem;
    // Everything the elements reach must lie inside the view, and the view
    // inside its buffer: a damaged file must not read past either.
    size_t need = a->count == 0 ? 0 : a->byteOffset + stride * (a->count - 1) + elem;
    if (stride < elem || view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
        need > view.byteLength) {
      why = name() + ": reaches past the end of its buffer";
      return false;
    }
    base = reinterpret_cast<const unsigned char*>(buffer.data()) + view.byteOffset + a->byteOffset;
    return true;
  }

  const tinygltf::Model& m_;
  const std::vector<std::string_view>& buffers_;
  std::string where_;
};

// In one read where the file says how long it is (a string grown block by
// block copied a soldier's model several times over), then in blocks for
// whatever is left; a character at a time through a stream iterator made
// reading the soldiers' models a tenth of a level's load.
bool ReadAll(std::istream& in, std::string& out) {
  out.clear();
  const std::istream::pos_type start = in.tellg();
  if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
    const std::streamoff size = in.tellg() - start;
    in.seekg(start);
    if (in && size > 0) {
      out.resize(static_cast<size_t>(size));
      in.read(out.data(), size);
      out.resize(static_cast<size_t>(in.gcount()));
    }
  }
  in.clear(in.rdstate() & std::ios::badbit);
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) out.append(block, static_cast<size_t>(in.gcount()));
  return !in.bad();
}

// A file's bytes in a buffer kept from one file to the next, which grows
// without being cleared first: a string sized for a soldier's model would
// write half a megabyte of zeros before reading over them, file after file.
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t capacity = 0;
  size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

bool ReadAll(std::istream& in, FileBytes& out) {
  out.size = 0;
  const std::istream::pos_type start = in.tellg();
  if (start == std::istream::pos_type(-1) || !in.seekg(0, std::ios::end)) {
    // Not a file that tells its length: read it the long way.
    in.clear(in.rdstate() & std::ios::badbit);
    std::string all;
    if (!ReadAll(in, all)) return false;
    if (all.size() > out.capacity) {
      out.data = std::unique_ptr<char[]>(new char[all.size()]);
      out.capacity = all.size();
    }
    if (!all.empty()) std::memcpy(out.data.get(), all.data(), all.size());
    out.size = all.size();
    return true;
  }
  const std::streamoff length = in.tellg() - start;
  in.seekg(start);
  if (!in || length < 0) return false;
  const size_t n = static_cast<size_t>(length);
  if (n > out.capacity) {
    out.data = std::unique_ptr<char[]>(new char[n]);
    out.capacity = n;
  }
  if (n > 0) in.read(out.data.get(), length);
  out.size = static_cast<size_t>(in.gcount());
  // Grown since its length was asked: the rest the long way.
  in.clear(in.rdstate() & std::ios::badbit);
  std::string rest;
  if (!ReadAll(in, rest)) return false;
  if (!rest.empty()) {
    auto grown = std::unique_ptr<char[]>(new char[out.size + rest.size()]);
    if (out.size) std::memcpy(grown.get(), out.data.get(), out.size);
    std::memcpy(grown.get() + out.size, rest.data(), rest.size());
    out.data = std::move(grown);
    out.size += rest.size();
    out.capacity = out.size;
  }
  return true;
}

bool ReadFileBytes(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  return ReadAll(in, out);
}

}  // namespace

const ModelClip* Model::FindClip(const std::string& name) const {
  for (const auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

ModelPose Model::RestPose() const {
  ModelPose p;
  RestPose(p);
  return p;
}

void Model::RestPose(ModelPose& p) const {
  p.positions.resize(nodes.size());
  p.rotations.resize(nodes.size());
  p.scales.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    p.positions[i] = nodes[i].position;
    p.rotations[i] = nodes[i].rotation;
    p.scales[i] = nodes[i].scale;
  }
}

void Model::Sample(const ModelClip& clip, float time, ModelPose& pose) const {
  if (clip.length > 0) {
    if (clip.loop) {
      time = std::fmod(time, clip.length);
      if (time < 0) time += clip.length;
    } else {
      time = std::clamp(time, 0.0f, clip.length);
    }
  }
  for (const auto& ch : clip.channels) {
    if (ch.times.empty() || static_cast<size_t>(ch.node) >= pose.positions.size()) continue;
    size_t comps = ch.path == ModelChannel::Path::Rotation ? 4 : 3;
    size_t hi = static_cast<size_t>(std::upper_bound(ch.times.begin(), ch.times.end(), time) - ch.times.begin());
    size_t i0 = hi == 0 ? 0 : hi - 1;
    size_t i1 = std::min(hi, ch.times.size() - 1);
    float t = 0;
    if (i1 != i0 && !ch.step) t = (time - ch.times[i0]) / std::max(1e-6f, ch.times[i1] - ch.times[i0]);
    const float* a = &ch.values[i0 * comps];
    const float* b = &ch.values[i1 * comps];
    switch (ch.path) {
      case ModelChannel::Path::Rotation:
        pose.rotations[ch.node] = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, t);
        break;
      case ModelChannel::Path::Position:
        pose.positions[ch.node] = Vector3::Lerp({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, t);
        break;
      case ModelChannel::Path::Scale:
        pose.scales[ch.node] = Vector3::Lerp({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, t);
        break;
    }
  }
}

void Model::WorldMatrices(const ModelPose& pose, std::vector<Matrix4>& world) const {
  world.resize(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    Matrix4 local = Matrix4::TRS(pose.positions[i], pose.rotations[i], pose.scales[i]);
    world[i] = nodes[i].parent >= 0 ? world[nodes[i].parent] * local : local;
  }
}

void Model::JointMatrices(const std::vector<Matrix4>& world, std::vector<Matrix4>& out) const {
  out.resize(joints.size());
  for (size_t j = 0; j < joints.size(); ++j) out[j] = world[joints[j]] * inverseBind[j];
}

void BlendPoses(const ModelPose& a, const ModelPose& b, float t, ModelPose& out) {
  size_t n = std::min(a.positions.size(), b.positions.size());
  out.positions.resize(n);
  out.rotations.resize(n);
  out.scales.resize(n);
  for (size_t i = 0; i < n; ++i) {
    out.positions[i] = Vector3::Lerp(a.positions[i], b.positions[i], t);
    out.rotations[i] = Quaternion::Slerp(a.rotations[i], b.rotations[i], t);
    out.scales[i] = Vector3::Lerp(a.scales[i], b.scales[i], t);
  }
}

std::shared_ptr<Model> Model::Parse(std::string_view bytes, const std::string& display,
                                    const std::string& clipsJson, std::string* error, bool quickRead) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<Model> {
    *error = display + ": " + why;
    return nullptr;
  };
  tinygltf::Model g;
  std::vector<std::string_view> buffers;
  if (bytes.size() > 0x7fffffffu) return fail("too large");
  if (!quickRead || !quick::Read(bytes, g, buffers)) {
    g = tinygltf::Model();
    buffers.clear();
    tinygltf::TinyGLTF gltf;
    gltf.SetImageLoader(&KeepEncoded, nullptr);
    gltf.SetFsCallbacks({&NoFileExists, &NoExpand, &NoRead, &NoWrite, nullptr});
    std::string err, warn;
    if (!gltf.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<unsigned int>(bytes.size()))) {
      while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
      return fail(err.empty() ? "not a glTF binary" : err);
    }
    for (const auto& b : g.buffers) buffers.emplace_back(reinterpret_cast<const char*>(b.data.data()), b.data.size());
  }
  auto model = std::make_shared<Model>();
  Reader reader(g, buffers, display);
  std::string why;

  // Nodes, parents first: glTF lists them in any order.
  size_t count = g.nodes.size();
  std::vector<int> parent(count, -1);
  for (size_t i = 0; i < count; ++i)
    for (int child : g.nodes[i].children) {
      if (child < 0 || static_cast<size_t>(child) >= count || parent[child] != -1 || child == static_cast<int>(i))
        return fail("node " + std::to_string(i) + ": a child that is not a node of its own");
      parent[child] = static_cast<int>(i);
    }
  std::vector<int> order, mapped(count, -1);
  for (size_t i = 0; i < count; ++i)
    if (parent[i] == -1) order.push_back(static_cast<int>(i));
  for (size_t k = 0; k < order.size(); ++k)
    for (int child : g.nodes[order[k]].children) order.push_back(child);
  if (order.size() != count) return fail("the nodes form a loop");
  for (size_t k = 0; k < order.size(); ++k) mapped[order[k]] = static_cast<int>(k);

  for (int gi : order) {
    const auto& gn = g.nodes[gi];
    ModelNode n;
    n.name = gn.name;
    n.parent = parent[gi] >= 0 ? mapped[parent[gi]] : -1;
    n.mesh = gn.mesh;
    if (gn.matrix.size() == 16)
      return fail("node " + std::to_string(gi) + ": matrix placements are not supported, only TRS");
    if (gn.translation.size() == 3)
      n.position = Mirror(Vector3{float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2])});
    if (gn.rotation.size() == 4)
      n.rotation = Mirror(Quaternion{float(gn.rotation[0]), float(gn.rotation[1]), float(gn.rotation[2]),
                                     float(gn.rotation[3])});
    if (gn.scale.size() == 3) n.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
    if (n.mesh >= static_cast<int>(g.meshes.size()))
      return fail("node " + std::to_string(gi) + ": no mesh " + std::to_string(n.mesh));
    model->nodes.push_back(std::move(n));
  }

  // Meshes.
  for (size_t mi = 0; mi < g.meshes.size(); ++mi) {
    ModelMesh mesh;
    for (size_t pi = 0; pi < g.meshes[mi].primitives.size(); ++pi) {
      const auto& gp = g.meshes[mi].primitives[pi];
      // Named only for a fault.
      auto where = [&] { return "mesh " + std::to_string(mi) + " primitive " + std::to_string(pi) + ": "; };
      if (gp.mode != -1 && gp.mode != TINYGLTF_MODE_TRIANGLES) return fail(where() + "only triangles are supported");
      auto attr = [&](const char* name) {
        auto it = gp.attributes.find(name);
        return it == gp.attributes.end() ? -1 : it->second;
      };
      ModelPrimitive prim;
      std::vector<float> pos, nrm, wts;
      std::vector<uint32_t> jts, idx;
      if (attr("POSITION") < 0) return fail(where() + "no POSITION");
      if (!reader.Floats(attr("POSITION"), 3, pos, why)) return fail(where() + why);
      size_t nv = pos.size() / 3;
      if (attr("NORMAL") >= 0 && (!reader.Floats(attr("NORMAL"), 3, nrm, why) || nrm.size() != pos.size()))
        return fail(where() + (why.empty() ? "NORMAL count differs from POSITION" : why));
      if (attr("JOINTS_0") >= 0) {
        if (attr("WEIGHTS_0") < 0) return fail(where() + "JOINTS_0 without WEIGHTS_0");
        if (!reader.Ints(attr("JOINTS_0"), 4, jts, why) || !reader.Floats(attr("WEIGHTS_0"), 4, wts, why) ||
            jts.size() != nv * 4 || wts.size() != nv * 4)
          return fail(where() + (why.empty() ? "joint data count differs from POSITION" : why));
        prim.skinned = true;
      }
      prim.vertices.resize(nv);
      for (size_t v = 0; v < nv; ++v) {
        auto& out = prim.vertices[v];
        out.position = Mirror(Vector3{pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]});
        out.normal = nrm.empty() ? Vector3{0, 1, 0} : Mirror(Vector3{nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]});
        if (prim.skinned) {
          float sum = 0;
          for (int k = 0; k < 4; ++k) {
            if (jts[v * 4 + k] > 255) return fail(where() + "a joint index above 255");
            out.joints[k] = static_cast<uint8_t>(jts[v * 4 + k]);
            out.weights[k] = wts[v * 4 + k];
            sum += out.weights[k];
          }
          if (sum <= 0) {
            out.weights = {1, 0, 0, 0};
          } else {
            for (auto& w : out.weights) w /= sum;
          }
        }
      }
      if (gp.indices >= 0) {
        if (!reader.Ints(gp.indices, 1, idx, why)) return fail(where() + why);
      } else {
        idx.resize(nv);
        for (size_t v = 0; v < nv; ++v) idx[v] = static_cast<uint32_t>(v);
      }
      if (idx.size() % 3 != 0) return fail(where() + "the index count is not a multiple of three");
      for (uint32_t i : idx)
        if (i >= nv) return fail(where() + "an index past the last vertex");
      // Mirroring turns every triangle inside out; swapping two corners turns it back.
      for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
      prim.indices = std::move(idx);
      if (gp.material >= 0) {
        if (static_cast<size_t>(gp.material) >= g.materials.size()) return fail(where() + "no such material");
        const auto& pbr = g.materials[gp.material].pbrMetallicRoughness;
        if (pbr.baseColorFactor.size() == 4)
          prim.baseColor = {float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                            float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3])};
        int tex = pbr.baseColorTexture.index;
        if (tex >= 0 && static_cast<size_t>(tex) < g.textures.size()) {
          int src = g.textures[tex].source;
          if (src >= 0 && static_cast<size_t>(src) < g.images.size())
            prim.texture.assign(g.images[src].image.begin(), g.images[src].image.end());
        }
      }
      mesh.primitives.push_back(std::move(prim));
    }
    model->meshes.push_back(std::move(mesh));
  }

  // The skin: the first one; a soldier or a weapon has one.
  if (!g.skins.empty()) {
    const auto& skin = g.skins[0];
    if (skin.joints.size() > 256) return fail("skin 0: more than 256 joints");
    for (int j : skin.joints) {
      if (j < 0 || static_cast<size_t>(j) >= count) return fail("skin 0: a joint that is not a node");
      model->joints.push_back(mapped[j]);
    }
    std::vector<float> ibm;
    if (skin.inverseBindMatrices >= 0) {
      if (!reader.Floats(skin.inverseBindMatrices, 16, ibm, why)) return fail("skin 0: " + why);
      if (ibm.size() != skin.joints.size() * 16) return fail("skin 0: one inverse bind matrix per joint expected");
    }
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      Matrix4 m;
      if (!ibm.empty()) std::copy(ibm.begin() + j * 16, ibm.begin() + j * 16 + 16, m.m);
      model->inverseBind.push_back(Mirror(m));
    }
    for (const auto& mesh : model->meshes)
      for (const auto& p : mesh.primitives)
        for (const auto& v : p.vertices)
          for (int k = 0; k < 4; ++k)
            if (v.weights[k] > 0 && v.joints[k] >= model->joints.size())
              return fail("a vertex names joint " + std::to_string(v.joints[k]) + " of a skin with " +
                          std::to_string(model->joints.size()));
  }

  // Clips.
  std::vector<float> values;  // one channel's keys as stored; its room serves every channel
  for (size_t ai = 0; ai < g.animations.size(); ++ai) {
    const auto& ga = g.animations[ai];
    ModelClip clip;
    clip.name = ga.name.empty() ? "clip" + std::to_string(ai) : ga.name;
    for (size_t ci = 0; ci < ga.channels.size(); ++ci) {
      const auto& gc = ga.channels[ci];
      auto where = [&] { return "animation '" + clip.name + "' channel " + std::to_string(ci) + ": "; };
      ModelChannel ch;
      // Compared as views, lengths first: a soldier has thousands of channels.
      const std::string_view target = gc.target_path;
      if (target == "translation") ch.path = ModelChannel::Path::Position;
      else if (target == "rotation") ch.path = ModelChannel::Path::Rotation;
      else if (target == "scale") ch.path = ModelChannel::Path::Scale;
      else continue;  // morph weights: none of our models has morph targets
      if (gc.target_node < 0 || static_cast<size_t>(gc.target_node) >= count) return fail(where() + "no such node");
      if (gc.sampler < 0 || static_cast<size_t>(gc.sampler) >= ga.samplers.size()) return fail(where() + "no sampler");
      ch.node = mapped[gc.target_node];
      const auto& s = ga.samplers[gc.sampler];
      int comps = ch.path == ModelChannel::Path::Rotation ? 4 : 3;
      if (!reader.Floats(s.input, 1, ch.times, why) || !reader.Floats(s.output, comps, values, why))
        return fail(where() + why);
      for (size_t k = 1; k < ch.times.size(); ++k)
        if (ch.times[k] < ch.times[k - 1]) return fail(where() + "key times go backwards");
      size_t keys = ch.times.size();
      const std::string_view interpolation = s.interpolation;
      bool cubic = interpolation == "CUBICSPLINE";
      ch.step = interpolation == "STEP";
      if (values.size() != keys * comps * (cubic ? 3 : 1)) return fail(where() + "key count differs from times");
      ch.values.resize(keys * comps);
      for (size_t k = 0; k < keys; ++k) {
        // A cubic key holds in-tangent, value, out-tangent: the value is enough here.
        const float* v = &values[(cubic ? k * 3 + 1 : k) * comps];
        float* o = &ch.values[k * comps];
        if (ch.path == ModelChannel::Path::Rotation) {
          Quaternion q = Mirror(Quaternion{v[0], v[1], v[2], v[3]}).Normalized();
          o[0] = q.x, o[1] = q.y, o[2] = q.z, o[3] = q.w;
        } else if (ch.path == ModelChannel::Path::Position) {
          o[0] = -v[0], o[1] = v[1], o[2] = v[2];
        } else {
          o[0] = v[0], o[1] = v[1], o[2] = v[2];
        }
      }
      if (!ch.times.empty()) clip.length = std::max(clip.length, ch.times.back());
      clip.channels.push_back(std::move(ch));
    }
    model->clips.push_back(std::move(clip));
  }

  // The clip list: loop flags and events by clip name.
  if (!clipsJson.empty()) {
    std::string where = display.substr(0, display.size() - 4) + ".clips.json";
    // The engine's quick reader first; the library's own parse, as ever,
    // for whatever it does not take (the two give the same document).
    nlohmann::json j;
    std::string unread;
    if (!SceneLoader::ParseJsonText(clipsJson, &j, &unread)) j = nlohmann::json::parse(clipsJson, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("clips") || !j["clips"].is_object()) {
      *error = where + ": expected an object with \"clips\"";
      return nullptr;
    }
    for (auto& item : j["clips"].items()) {
      // Named references, not a structured binding: the lambda below
      // captures the name, which not every compiler the game is built with accepts.
      const std::string& name = item.key();
      auto& info = item.value();
      auto it = std::find_if(model->clips.begin(), model->clips.end(), [&](const ModelClip& c) { return c.name == name; });
      std::string place = where + "#/clips/" + name;
      if (it == model->clips.end()) {
        *error = place + ": the model has no clip of that name";
        return nullptr;
      }
      if (!info.is_object()) {
        *error = place + ": expected an object";
        return nullptr;
      }
      if (info.contains("loop")) {
        if (!info["loop"].is_boolean()) {
          *error = place + "/loop: expected true or false";
          return nullptr;
        }
        it->loop = info["loop"].get<bool>();
      }
      if (info.contains("events")) {
        if (!info["events"].is_array()) {
          *error = place + "/events: expected a list";
          return nullptr;
        }
        for (size_t e = 0; e < info["events"].size(); ++e) {
          const auto& ev = info["events"][e];
          std::string at = place + "/events/" + std::to_string(e);
          if (!ev.is_object() || !ev.contains("name") || !ev["name"].is_string() || !ev.contains("time") ||
              !ev["time"].is_number()) {
            *error = at + ": expected {\"name\": text, \"time\": seconds}";
            return nullptr;
          }
          float t = ev["time"].get<float>();
          if (!(t >= 0 && t <= it->length + 1e-3f)) {
            *error = at + "/time: outside the clip (0 to " + std::to_string(it->length) + " s)";
            return nullptr;
          }
          it->events.push_back({ev["name"].get<std::string>(), t});
        }
        std::stable_sort(it->events.begin(), it->events.end(),
                         [](const ModelClipEvent& a, const ModelClipEvent& b) { return a.time < b.time; });
      }
    }
  }

  // Bounds of the rest pose.
  ModelPose rest = model->RestPose();
  std::vector<Matrix4> world;
  model->WorldMatrices(rest, world);
  bool any = false;
  Vector3 lo{}, hi{};
  for (size_t ni = 0; ni < model->nodes.size(); ++ni) {
    int mi = model->nodes[ni].mesh;
    if (mi < 0) continue;
    for (const auto& p : model->meshes[mi].primitives)
      for (const auto& v : p.vertices) {
        // A skinned mesh's vertices stand in the model's frame in the bind pose.
        Vector3 w = p.skinned ? v.position : world[ni].MultiplyPoint3x4(v.position);
        lo = any ? Vector3{std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)} : w;
        hi = any ? Vector3{std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)} : w;
        any = true;
      }
  }
  model->boundsMin = lo;
  model->boundsMax = hi;
  return model;
}

std::shared_ptr<Asset> Model::LoadFile(const std::string& path, std::string* error) {
  return LoadFileFrom(Assets::Files(), path, error);
}

// Reads nothing of the engine but `files`: a scene load runs it on worker
// threads, several models at once.
std::shared_ptr<Asset> Model::LoadFileFrom(const AssetFiles& files, const std::string& path, std::string* error) {
  std::ifstream in;
  std::filesystem::path file;
  if (!files.OpenRawFile(path, ".glb", "model", in, file, error)) return nullptr;
  // Kept from one file to the next, as the quick reader's lists are: the
  // soldiers' files are about half a megabyte each.
  thread_local FileBytes bytes;
  const bool read = ReadAll(in, bytes);
  std::string display = files.DisplayPath(file);
  if (!read) {
    *error = display + ": cannot be read";
    return nullptr;
  }
  std::string clips;
  std::filesystem::path clipsFile = file;
  clipsFile.replace_extension(".clips.json");
  std::error_code ec;
  if (std::filesystem::exists(clipsFile, ec) && !ReadFileBytes(clipsFile, clips)) {
    *error = files.DisplayPath(clipsFile) + ": cannot be read";
    return nullptr;
  }
  auto model = Parse(bytes.view(), display, clips, error);
  if (model) Assets::SetPath(*model, path);
  return model;
}

std::shared_ptr<Model> Model::Load(const std::string& path) {
  return std::static_pointer_cast<Model>(Assets::LoadRawLogged(typeid(Model), path, "model"));
}

namespace {
const bool registered [[maybe_unused]] = TypeRegistry::Get().RegisterFileAsset<Model>("Model", ".glb", &Model::LoadFileFrom);
}

}  // namespace fl
