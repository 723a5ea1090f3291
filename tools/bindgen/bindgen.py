#!/usr/bin/env python3
"""Writes the Lua bindings of native classes from short declaration files.

One file per class, named after the class (Node.bind for cocos2d::Node), so a
class's whole Lua interface reads in one place. '#' starts a comment.

  class cocos2d::Node                  native class
  class cocos2d::FileUtils plain       `plain`: not derived from cocos2d::Ref
  lua Node type cc.Node base cc.Ref module cc family cocos2dx
                                       class table, Lua type (default: module.table
                                       or table), Lua base type (default: none);
                                       family, if given, must be the one generated;
                                       module is noted in the family header
  include 2d/CCNode.h                  header of the native class (repeatable)

  method getTag() -> int               obj:getTag()
  method setVisible(bool)              no `->`: returns nothing
  static create() -> cc.Node           Class:create()
  new()                                Class:new(): new, autorelease, push (Ref only)
  method endToLua() = end              Lua name endToLua calls native end()
  method removeChild(cc.Node, bool = true)
                                       default for a missing trailing argument
                                       (C++ expression, passed as written)
  method addChild(cc.Node)             the same name again is an overload;
  method addChild(cc.Node, int)        overloads are tried in the order written
  method setDesignResolutionSize(float, float, int as ResolutionPolicy)
                                       converted as int, passed as
                                       static_cast<ResolutionPolicy>(value)
  order create addChild ...            registration order (every Lua name once;
                                       more `order` lines continue the list);
                                       default: order of first appearance

Argument types: int, unsigned int, unsigned short, unsigned char, long,
unsigned long, ssize_t, long long, double, float, bool, std::string,
const char*, Vec2, Size, Rect, Color3B, Color4B, Color4F, Mat4, strings
(std::vector<std::string>, a Lua array), and objects named by their Lua type
(cc.Node). `const T&` and `cocos2d::T` spellings are accepted. Return types:
the same (without `as`) or none. Objects resolve to native classes through the
declarations given (their own and --uses) and KNOWN_TYPES below.

Output, for family F: lua_F_<Class>_auto.cpp per class with its binding
functions and `int lua_register_F_<Class>(lua_State*)`, and lua_F_auto.h
declaring the register functions. The family's register_all_F is written by
hand: only its author knows the order the classes must be registered in.

Usage: bindgen.py --family F --out DIR [--uses FILE_OR_DIR ...] -- DECL.bind ...
(cmake/Bindgen.cmake's dorv_bindings() runs it into the build tree).
"""
import argparse
import os
import re
import sys

# Lua types registered by hand-written code, with no declaration of their own:
# Lua type -> (native class, header, plain).
KNOWN_TYPES = {
    "ScriptHandlerMgr": ("cocos2d::ScriptHandlerMgr", "scripting/LuaScriptHandlerMgr.h", True),
}


class DeclError(Exception):
    pass


class Value:
    """How one value type crosses: local storage, conversion, passing, push."""

    def __init__(self, storage, conv, init, pass_fmt="{v}", push=None):
        self.storage = storage  # C++ type of the local the conversion fills
        self.conv = conv        # conversion function (LuaBasicConversions.h)
        self.init = init        # initial value of the local when no default
        self.pass_fmt = pass_fmt
        self.push = push        # statement pushing {v}, or None when not returnable


# tolua_pushnumber and tolua_pushboolean are these Lua calls and nothing more;
# calling Lua directly saves a call on every binding that returns one.
def _num(storage, conv, pass_fmt="{v}"):
    return Value(storage, conv, "0", pass_fmt, "lua_pushnumber(L, static_cast<lua_Number>({v}));")


def _numbers():
    """Numeric value types; a result is pushed as its declared type, so a
    declaration may widen or reinterpret what the native call returns
    (an int digest pushed as unsigned int, say)."""
    table = {
        "int": _num("int", "luaval_to_int32"),
        "unsigned int": _num("unsigned int", "luaval_to_uint32"),
        "unsigned short": _num("unsigned short", "luaval_to_ushort"),
        # The conversion keeps the low 8 bits in a uint16_t.
        "unsigned char": _num("uint16_t", "luaval_to_uint16", "static_cast<unsigned char>({v})"),
        # Signed narrow types keep the low bits of the 32-bit integer.
        "short": _num("int", "luaval_to_int32", "static_cast<short>({v})"),
        "char": _num("int", "luaval_to_int32", "static_cast<char>({v})"),
        "long": _num("long", "luaval_to_long"),
        "unsigned long": _num("unsigned long", "luaval_to_ulong"),
        "ssize_t": _num("ssize_t", "luaval_to_ssize"),
        "long long": _num("long long", "luaval_to_long_long"),
        "double": _num("double", "luaval_to_number"),
        "float": _num("double", "luaval_to_number", "static_cast<float>({v})"),
    }
    for name, value in table.items():
        value.push = "lua_pushnumber(L, static_cast<lua_Number>(static_cast<%s>({v})));" % name
    return table


def _struct(cpp, conv, push):
    return Value("cocos2d::" + cpp, conv, None, "{v}", push + "(L, {v});")


VALUES = {
    **_numbers(),
    "bool": Value("bool", "luaval_to_boolean", "false", "{v}", "lua_pushboolean(L, {v} ? 1 : 0);"),
    "std::string": Value("std::string", "luaval_to_std_string", None, "{v}", "tolua_pushstring(L, {v}.c_str());"),
    "const char*": Value("std::string", "luaval_to_std_string", None, "{v}.c_str()", "tolua_pushstring(L, {v});"),
    "Vec2": _struct("Vec2", "luaval_to_vec2", "vec2_to_luaval"),
    "Size": _struct("Size", "luaval_to_size", "size_to_luaval"),
    "Rect": _struct("Rect", "luaval_to_rect", "rect_to_luaval"),
    "Color3B": _struct("Color3B", "luaval_to_color3b", "color3b_to_luaval"),
    "Color4B": _struct("Color4B", "luaval_to_color4b", "color4b_to_luaval"),
    "Color4F": _struct("Color4F", "luaval_to_color4f", "color4f_to_luaval"),
    "Mat4": _struct("Mat4", "luaval_to_mat4", "mat4_to_luaval"),
    "strings": Value("std::vector<std::string>", "luaval_to_std_vector_string", None, "{v}",
                     "ccvector_std_string_to_luaval(L, {v});"),
}
ALIASES = {"std::vector<std::string>": "strings", "char const*": "const char*"}


class ObjType:
    def __init__(self, lua_type, native, header, plain):
        self.lua_type, self.native, self.header, self.plain = lua_type, native, header, plain


class Param:
    def __init__(self, kind, obj, cast, default):
        self.kind = kind        # key of VALUES, or None for an object
        self.obj = obj          # ObjType of an object parameter
        self.cast = cast
        self.default = default


class Form:
    def __init__(self, kind, lua_name, native_name, params, ret, where):
        self.kind = kind  # "method", "static" or "new"
        self.lua_name = lua_name
        self.native_name = native_name
        self.params = params
        self.ret = ret    # None (void), a VALUES key, or an ObjType
        self.where = where

    def lowest(self):
        return len(self.params) - sum(1 for p in self.params if p.default is not None)


class ClassDecl:
    def __init__(self, path):
        self.path = path
        self.native = None
        self.plain = False
        self.table = None
        self.lua_type = None
        self.base = ""
        self.module = None
        self.family = None
        self.includes = []
        self.raw_forms = []   # (kind, text, line) until types resolve
        self.forms = []
        self.order = None

    @property
    def short(self):
        return self.native.split("::")[-1]

    @property
    def namespace(self):
        return self.native.rpartition("::")[0]


# ---- parsing

def strip_comment(line):
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == "#":
            return line[:i]
    return line


def split_top(text, sep=","):
    """Splits at `sep` outside parentheses, angle brackets and quotes."""
    parts, depth, quote, cur = [], 0, None, ""
    for c in text:
        if quote:
            quote = None if c == quote else quote
        elif c in "\"'":
            quote = c
        elif c in "(<{[":
            depth += 1
        elif c in ")>}]":
            depth -= 1
        elif c == sep and depth == 0:
            parts.append(cur)
            cur = ""
            continue
        cur += c
    parts.append(cur)
    return [p.strip() for p in parts]


def parse_file(path):
    decl = ClassDecl(path)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        where = "%s:%d" % (path, number)
        line = strip_comment(raw).strip()
        if not line:
            continue
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        if word == "class":
            words = rest.split()
            if not words or any(w != "plain" for w in words[1:]):
                raise DeclError("%s: expected 'class <native class> [plain]'" % where)
            decl.native, decl.plain = words[0], "plain" in words[1:]
        elif word == "lua":
            words = rest.split()
            if not words:
                raise DeclError("%s: expected 'lua <table> [type T] [base B] [module M] [family F]'" % where)
            decl.table = words[0]
            pairs = words[1:]
            if len(pairs) % 2:
                raise DeclError("%s: '%s' has no value" % (where, pairs[-1]))
            for key, value in zip(pairs[::2], pairs[1::2]):
                if key not in ("type", "base", "module", "family"):
                    raise DeclError("%s: unknown key '%s'" % (where, key))
                setattr(decl, "lua_type" if key == "type" else key, value)
        elif word == "include":
            if not rest:
                raise DeclError("%s: include needs a header" % where)
            decl.includes.append(rest)
        elif word in ("method", "static"):
            decl.raw_forms.append((word, rest, where))
        elif word.startswith("new(") or word == "new":
            decl.raw_forms.append(("new", line[3:].strip(), where))
        elif word == "order":
            # Long lists go on several lines.
            decl.order = (decl.order or []) + rest.split()
        else:
            raise DeclError("%s: unknown line '%s'" % (where, word))
    for key, name in (("native", "class"), ("table", "lua")):
        if getattr(decl, key) is None:
            raise DeclError("%s: no '%s' line" % (path, name))
    if decl.lua_type is None:
        decl.lua_type = decl.module + "." + decl.table if decl.module else decl.table
    expected = decl.short + ".bind"
    if os.path.basename(path) != expected:
        raise DeclError("%s: the declaration of %s belongs in %s" % (path, decl.native, expected))
    return decl


SIGNATURE = re.compile(r"^(?P<name>[A-Za-z_]\w*)?\s*\((?P<params>.*)\)\s*"
                       r"(?:->\s*(?P<ret>[^=]+?))?\s*(?:=\s*(?P<native>[A-Za-z_]\w*))?\s*$")


def normalize(spelling):
    t = " ".join(spelling.replace("*", " * ").replace("&", " & ").split())
    t = t.replace(" *", "*").replace(" &", "&")
    if t.endswith("&"):
        t = t[:-1].strip()
        if t.startswith("const "):
            t = t[6:]
    if t.startswith("cocos2d::") and t[9:] in VALUES:
        t = t[9:]
    return ALIASES.get(t, t)


class Types:
    def __init__(self, decls):
        self.objects = {k: ObjType(k, *v) for k, v in KNOWN_TYPES.items()}
        for d in decls:
            header = d.includes[0] if d.includes else None
            if d.lua_type in self.objects and self.objects[d.lua_type].native != d.native:
                raise DeclError("%s: Lua type %s is declared twice" % (d.path, d.lua_type))
            self.objects[d.lua_type] = ObjType(d.lua_type, d.native, header, d.plain)

    def resolve(self, spelling, where, allow_void=False):
        t = normalize(spelling)
        if allow_void and t == "void":
            return None, None
        if t in VALUES:
            return t, None
        obj = self.objects.get(t.rstrip("*").strip())
        if obj:
            return None, obj
        raise DeclError("%s: unknown type '%s' (a value type, or the Lua type of a declared class)"
                        % (where, spelling.strip()))


def parse_form(kind, text, where, types):
    m = SIGNATURE.match(text)
    if not m or (kind == "new") != (m.group("name") is None):
        shape = "new(<params>)" if kind == "new" else "%s <name>(<params>) [-> <type>] [= <native name>]" % kind
        raise DeclError("%s: expected '%s'" % (where, shape))
    lua_name = m.group("name") or "new"
    if kind != "new" and lua_name == "new":
        raise DeclError("%s: 'new' is the constructor; declare it as new(...)" % where)
    params = []
    body = m.group("params").strip()
    for i, p in enumerate(split_top(body) if body else []):
        spelling, _, default = p.partition("=")
        spelling, cast = (spelling.split(" as ", 1) + [None])[:2]
        default = default.strip() or None
        if "=" in p and default is None:
            raise DeclError("%s: parameter %d has an empty default" % (where, i + 1))
        value, obj = types.resolve(spelling, where)
        if cast is not None:
            cast = cast.strip()
            if obj or not cast:
                raise DeclError("%s: 'as' needs a value type and a native type" % where)
        if params and params[-1].default is not None and default is None:
            raise DeclError("%s: parameter %d needs a default: defaults are trailing" % (where, i + 1))
        params.append(Param(value, obj, cast, default))
    ret = None
    if m.group("ret"):
        if kind == "new":
            raise DeclError("%s: new returns the object it made" % where)
        value, obj = types.resolve(m.group("ret"), where, allow_void=True)
        if value and VALUES[value].push is None:
            raise DeclError("%s: %s cannot be returned" % (where, value))
        ret = value or obj
    if kind == "new":
        if m.group("native"):
            raise DeclError("%s: new has no native name" % where)
        if any(p.default is not None for p in params):
            raise DeclError("%s: new takes exactly its parameters; no defaults" % where)
    return Form(kind, lua_name, m.group("native") or lua_name, params, ret, where)


def resolve(decl, types):
    if decl.base and decl.base not in types.objects:
        raise DeclError("%s: unknown base type %s" % (decl.path, decl.base))
    if decl.base and decl.plain and not types.objects[decl.base].plain:
        raise DeclError("%s: a plain class cannot derive from %s" % (decl.path, decl.base))
    for kind, text, where in decl.raw_forms:
        form = parse_form(kind, text, where, types)
        if form.kind == "new" and decl.plain:
            raise DeclError("%s: new() hands the object to reference counting; %s is plain"
                            % (where, decl.short))
        for other in decl.forms:
            if other.lua_name != form.lua_name:
                continue
            if other.kind != form.kind:
                raise DeclError("%s: %s is already a %s" % (where, form.lua_name, other.kind))
            if form.kind == "new":
                raise DeclError("%s: one constructor per class" % where)
            if [(p.kind, p.obj) for p in other.params] == [(p.kind, p.obj) for p in form.params]:
                raise DeclError("%s: the same parameters as %s" % (where, other.where))
        decl.forms.append(form)
    names = []
    for f in decl.forms:
        if f.lua_name not in names:
            names.append(f.lua_name)
    if decl.order is not None:
        unknown = [n for n in decl.order if n not in names]
        missing = [n for n in names if n not in decl.order]
        twice = sorted({n for n in decl.order if decl.order.count(n) > 1})
        if unknown or missing or twice:
            raise DeclError("%s: order: %s" % (decl.path, "; ".join(
                text for text in ("not declared: " + " ".join(unknown) if unknown else "",
                                  "missing: " + " ".join(missing) if missing else "",
                                  "twice: " + " ".join(twice) if twice else "") if text)))
        names = decl.order
    return names


# ---- writing

def cpp_string(s):
    return '"%s"' % s.replace("\\", "\\\\").replace('"', '\\"')


class Writer:
    def __init__(self, decl, family):
        self.d = decl
        self.family = family
        self.out = []

    def w(self, text=""):
        self.out.append(text)

    def binding(self, lua_name):
        return "lua_%s_%s_%s" % (self.family, self.d.short, lua_name)

    # A local for each parameter, declared before any conversion.
    def locals(self, form, indent):
        for i, p in enumerate(form.params):
            if p.obj:
                init = p.default if p.default is not None else "nullptr"
                self.w("%s%s* arg%d = %s;" % (indent, p.obj.native, i, init))
            else:
                v = VALUES[p.kind]
                init = p.default if p.default is not None else v.init
                if p.kind == "const char*":
                    init = None  # the default is passed in place of the text, see arguments()
                self.w("%s%s arg%d%s;" % (indent, v.storage, i, " = " + init if init is not None else ""))

    def conversion(self, p, i):
        if p.obj:
            return "luaval_to_object<%s>(L, %d, %s, &arg%d)" % (p.obj.native, i + 2, cpp_string(p.obj.lua_type), i)
        return "%s(L, %d, &arg%d, fn)" % (VALUES[p.kind].conv, i + 2, i)

    @staticmethod
    def arguments(form):
        args = []
        for i, p in enumerate(form.params):
            text = "arg%d" % i if p.obj else VALUES[p.kind].pass_fmt.format(v="arg%d" % i)
            if not p.obj and p.kind == "const char*" and p.default is not None:
                # A text default (often nullptr) cannot live in the std::string local.
                text = "(argc >= %d ? %s : %s)" % (i + 1, text, p.default)
            args.append("static_cast<%s>(%s)" % (p.cast, text) if p.cast else text)
        return ", ".join(args)

    def call(self, form):
        target = "cobj->" if form.kind == "method" else self.d.native + "::"
        return "%s%s(%s)" % (target, form.native_name, self.arguments(form))

    def call_and_push(self, form, indent):
        if form.ret is None:
            self.w("%s%s;" % (indent, self.call(form)))
            self.w("%sreturn 0;" % indent)
            return
        if isinstance(form.ret, ObjType):
            push = "object_to_luaval<%s>(L, %s, {v});" % (form.ret.native, cpp_string(form.ret.lua_type))
        else:
            push = VALUES[form.ret].push
        self.w(indent + push.format(v=self.call(form)))
        self.w("%sreturn 1;" % indent)

    @staticmethod
    def count_test(form):
        low, high = form.lowest(), len(form.params)
        return "argc == %d" % high if low == high else "argc >= %d && argc <= %d" % (low, high)

    @staticmethod
    def uses_fn(forms):
        return any(p.obj is None for f in forms for p in f.params)

    def single(self, form):
        """One form: every conversion is attempted, so each bad argument logs."""
        self.w("    if (%s) {" % self.count_test(form))
        self.locals(form, "        ")
        convs = []
        for i, p in enumerate(form.params):
            guard = "if (argc >= %d) " % (i + 1) if p.default is not None else ""
            convs.append((guard, self.conversion(p, i)))
        if len(convs) == 1 and not convs[0][0]:
            self.w("        if (!%s) return 0;" % convs[0][1])
        elif convs:
            self.w("        bool ok = true;")
            for guard, conv in convs:
                self.w("        %sok &= %s;" % (guard, conv))
            self.w("        if (!ok) return 0;")
        self.call_and_push(form, "        ")
        self.w("    }")

    def overload(self, form):
        """One of several forms: abandoned at its first failed conversion."""
        self.w("    if (%s) {" % self.count_test(form))
        self.locals(form, "        ")
        convs = []
        for i, p in enumerate(form.params):
            conv = self.conversion(p, i)
            convs.append("(argc < %d || %s)" % (i + 1, conv) if p.default is not None else conv)
        if convs:
            self.w("        if (%s) {" % (" &&\n            ".join(convs)))
            self.call_and_push(form, "            ")
            self.w("        }")
        else:
            self.call_and_push(form, "        ")
        self.w("    }")

    def function(self, lua_name, forms):
        kind = forms[0].kind
        name = self.binding(lua_name)
        d = self.d
        usage = {"method": "obj:", "static": d.table + ":", "new": d.table + ":"}[kind]
        for f in forms:
            params = ", ".join(describe(p) for p in f.params)
            ret = " -> " + (f.ret.lua_type if isinstance(f.ret, ObjType) else f.ret) if f.ret else ""
            self.w("// %s%s(%s)%s" % (usage, lua_name, params, ret))
        self.w("static int %s(lua_State* L) {" % name)
        if kind == "new":
            if self.uses_fn(forms):
                self.w("    const char* fn = %s;" % cpp_string(name))
        else:
            self.w("    const char* fn = %s;" % cpp_string(name))
        self.w("    int argc = lua_gettop(L) - 1;")
        if kind == "method":
            self.w("    auto* cobj = lua_receiver<%s>(L, s_class, %s, fn);" % (d.native, cpp_string(d.lua_type)))
            self.w("    if (!cobj) return 0;")
        elif kind == "static":
            self.w("    if (!lua_check_class(L, %s, fn)) return 0;" % cpp_string(d.lua_type))
        if kind == "new":
            self.constructor(forms[0])
            wrong = "lua_wrong_count(%s, argc, %d);" % (cpp_string(d.short), forms[0].lowest())
        else:
            if len(forms) == 1:
                self.single(forms[0])
            else:
                for f in forms:
                    self.overload(f)
            # Overloads name the count of the last one tried.
            expected = forms[-1].lowest()
            helper = "lua_wrong_count" if kind == "method" else (
                "lua_wrong_count_static" if len(forms) == 1 else "lua_wrong_count_overloads")
            wrong = "%s(%s, argc, %d);" % (helper, cpp_string(lua_name), expected)
        self.w("    " + wrong)
        self.w("    return 0;")
        self.w("}")
        self.w()

    def constructor(self, form):
        d = self.d
        self.w("    if (argc == %d) {" % len(form.params))
        self.locals(form, "        ")
        if form.params:
            self.w("        bool ok = true;")
            for i, p in enumerate(form.params):
                self.w("        ok &= %s;" % self.conversion(p, i))
            self.w("        if (!ok) return 0;")
        self.w("        auto* cobj = new %s(%s);" % (d.native, self.arguments(form)))
        self.w("        cobj->autorelease();")
        self.w("        toluafix_pushusertype_ccobject(L, static_cast<int>(cobj->_ID), &cobj->_luaID,")
        self.w("                                       static_cast<void*>(cobj), %s);" % cpp_string(d.lua_type))
        self.w("        return 1;")
        self.w("    }")

    def write(self, names, types, header_name, source_name):
        d = self.d
        self.w("// Generated by tools/bindgen/bindgen.py from %s; edit that file instead." % source_name)
        self.w("// Lua class %s (table %s%s)." % (d.lua_type, d.table, ", base " + d.base if d.base else ""))
        includes = list(d.includes)
        for f in d.forms:
            for o in [p.obj for p in f.params] + [f.ret]:
                if isinstance(o, ObjType) and o.header and o.header not in includes:
                    includes.append(o.header)
        self.w('#include "%s"' % header_name)
        self.w()
        for inc in includes:
            self.w('#include "%s"' % inc)
        self.w('#include "scripting/LuaBindingHelpers.h"')
        self.w()
        namespaces = ["cocos2d"] + ([d.namespace] if d.namespace and d.namespace != "cocos2d" else [])
        for ns in namespaces:
            # Casts name native types as the class's own header does.
            self.w("using namespace %s;" % ns)
        self.w()
        has_methods = any(f.kind == "method" for f in d.forms)
        if has_methods:
            self.w("// The class's metatable (and subclasses seen) for the receiver checks.")
            self.w("static lua_ClassCache s_class;")
            self.w()
        for name in names:
            self.function(name, [f for f in d.forms if f.lua_name == name])
        self.w("int lua_register_%s_%s(lua_State* L) {" % (self.family, d.short))
        self.w("    tolua_usertype(L, %s);" % cpp_string(d.lua_type))
        self.w("    tolua_cclass(L, %s, %s, %s, nullptr);" % (cpp_string(d.table), cpp_string(d.lua_type),
                                                              cpp_string(d.base)))
        self.w("    lua_class_lookup(L, %s);" % cpp_string(d.lua_type))
        if has_methods:
            self.w("    lua_class_bind(L, s_class, %s);" % cpp_string(d.lua_type))
        self.w("    tolua_beginmodule(L, %s);" % cpp_string(d.table))
        for name in names:
            self.w("    tolua_function(L, %s, %s);" % (cpp_string(name), self.binding(name)))
        self.w("    tolua_endmodule(L);")
        self.w("    registerLuaType<%s>(%s, %s);" % (d.native, cpp_string(d.table), cpp_string(d.lua_type)))
        self.w("    return 1;")
        self.w("}")
        return "\n".join(self.out) + "\n"


def describe(p):
    text = p.obj.lua_type if p.obj else p.kind
    if p.cast:
        text += " as " + p.cast
    if p.default is not None:
        text += " = " + p.default
    return text


def write_header(family, decls):
    out = ["// Generated by tools/bindgen/bindgen.py; edit the declarations instead.",
           "// Each function registers one class into the module the caller has entered.",
           "#pragma once",
           'extern "C" {',
           "#include <lua.h>",
           "}",
           ""]
    for d in decls:
        where = " in module %s" % d.module if d.module else ""
        out.append("int lua_register_%s_%s(lua_State* L);  // %s%s" % (family, d.short, d.lua_type, where))
    return "\n".join(out) + "\n"


def write_if_changed(path, text):
    # Unchanged outputs keep their time, so their objects are not rebuilt.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def expand(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            files += sorted(os.path.join(p, n) for n in os.listdir(p) if n.endswith(".bind"))
        else:
            files.append(p)
    return files


def main(argv):
    ap = argparse.ArgumentParser(description="Writes Lua bindings from *.bind declarations.")
    ap.add_argument("--family", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--uses", nargs="*", default=[], help="declarations of other families, for their types")
    ap.add_argument("decls", nargs="+")
    args = ap.parse_args(argv)
    if not re.match(r"^[A-Za-z_]\w*$", args.family):
        ap.error("the family must be an identifier")
    try:
        decls = [parse_file(p) for p in expand(args.decls)]
        own = {os.path.abspath(d.path) for d in decls}
        others = [parse_file(p) for p in expand(args.uses) if os.path.abspath(p) not in own]
        for d in decls:
            if d.family and d.family != args.family:
                raise DeclError("%s: family %s, generated as %s" % (d.path, d.family, args.family))
        types = Types(decls + others)
        orders = [resolve(d, types) for d in decls]
    except (DeclError, OSError) as e:
        print("bindgen: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    header = "lua_%s_auto.h" % args.family
    write_if_changed(os.path.join(args.out, header), write_header(args.family, decls))
    for d, names in zip(decls, orders):
        text = Writer(d, args.family).write(names, types, header, os.path.basename(d.path))
        write_if_changed(os.path.join(args.out, "lua_%s_%s_auto.cpp" % (args.family, d.short)), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
