#!/usr/bin/env python3
"""Turns by-value BSTR parameters of a widl-made type library into in/out
BSTR* parameters, keeping their optional text defaults.

widl refuses a text default on a pointer parameter, which an optional in/out
string needs ([in, out, optional, defaultvalue("")] BSTR*). So the IDL
declares such a parameter by value with its default, and this script then
points the parameter's type at the library's existing BSTR* type and adds the
out flag. Usage: tlb_byref.py LIBRARY.tlb PARAM_NAME...
"""
import struct
import sys

VT_BSTR_INLINE = 0x80080008  # a simple type stored in place: 0x80000000 | vt << 16 | vt
VT_PTR = 26
PARAMFLAG_FOUT = 0x2
PARAMFLAG_FHASDEFAULT = 0x20
SEG_TYPEINFO, SEG_NAMES, SEG_TYPEDESC = 0, 7, 9


def main(path, names):
    data = bytearray(open(path, 'rb').read())
    i32 = lambda off: struct.unpack_from('<i', data, off)[0]
    i16 = lambda off: struct.unpack_from('<h', data, off)[0]
    if data[:4] != b'MSFT':
        sys.exit(f'{path}: not a type library')

    typeinfo_count = i32(0x20)
    pos = 0x54 + (4 if i32(0x14) & 0x100 else 0) + 4 * typeinfo_count
    segments = [(i32(pos + 16 * k), i32(pos + 16 * k + 4)) for k in range(15)]
    names_base = segments[SEG_NAMES][0]

    def name_at(offset):
        length = data[names_base + offset + 8]
        return data[names_base + offset + 12:names_base + offset + 12 + length].decode('latin-1')

    # The library's pointer-to-BSTR type, which the retval strings use.
    desc_base, desc_len = segments[SEG_TYPEDESC]
    bstr_ptr = None
    for off in range(0, desc_len, 8):
        if i32(desc_base + off) & 0xffff == VT_PTR and i32(desc_base + off + 4) & 0xffffffff == VT_BSTR_INLINE:
            bstr_ptr = off
            break
    if bstr_ptr is None:
        sys.exit(f'{path}: no BSTR* type to point at')

    wanted = set(names)
    for t in range(typeinfo_count):
        base = segments[SEG_TYPEINFO][0] + 0x64 * t
        functions = i32(base + 0x18) & 0xffff
        record = i32(base + 4) + 4
        for _ in range(functions):
            size = i32(record) & 0xffff
            argc = i16(record + 0x14)
            for k in range(argc):
                param = record + size - 12 * (argc - k)
                name = name_at(i32(param + 4))
                if name in wanted and i32(param) & 0xffffffff == VT_BSTR_INLINE:
                    if not i32(param + 8) & PARAMFLAG_FHASDEFAULT:
                        sys.exit(f'{path}: {name} has no default')
                    struct.pack_into('<i', data, param, bstr_ptr)
                    struct.pack_into('<i', data, param + 8, i32(param + 8) | PARAMFLAG_FOUT)
                    wanted.discard(name)
            record += size
    if wanted:
        sys.exit(f'{path}: no by-value string parameter {", ".join(sorted(wanted))}')
    open(path, 'wb').write(data)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2:])
