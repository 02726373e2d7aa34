#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets into tests/fuzz/corpus/<target>/ from the demo
samples and from small inputs built byte by byte here. Run from the repository's top folder.
Files that libFuzzer adds to a corpus later are kept; files of the same name are rewritten."""
import glob
import os
import struct

C = 'tests/fuzz/corpus'
MEMO_MARK = b'\n--memo--\n'  # the table target's separator of table and memo bytes


def put(target, name, data):
    os.makedirs(os.path.join(C, target), exist_ok=True)
    with open(os.path.join(C, target, name), 'wb') as f:
        f.write(data)


def rd(path):
    with open(path, 'rb') as f:
        return f.read()


def descriptor(name, kind, width):
    return name.ljust(11, b'\0') + kind + bytes(4) + bytes([width]) + bytes(15)


def tables():
    # No records and an N column: the number-column scan must not touch a record.
    put('table', 'no-records-number-column.dbf',
        bytes([0x30, 4, 3, 1]) + struct.pack('<IHH', 0, 65, 11) + bytes(20)
        + descriptor(b'ID', b'N', 10) + bytes([0x0D, 0x1A]))
    put('table', 'hand-made.dbf',
        bytes([3, 104, 3, 1]) + struct.pack('<IHH', 2, 97, 8) + bytes(20)
        + descriptor(b'NAME', b'C', 3) + descriptor(b'num', b'N', 4)
        + b'\x0d' + b' ab\xa0 -42' + b'*xyz 7.5' + b'\x1a')
    # Every column kind with one memo, a wide string and a Boolean; memo block size 8.
    memo = struct.pack('>II', 3, 8) + bytes(8) + struct.pack('>II', 1, 5) + b'hello\0\0\0'
    put('table', 'kinds-with-memo.dbf',
        bytes([0x30, 124, 1, 1]) + struct.pack('<IHH', 1, 32 * 6 + 1, 1 + 4 + 8 + 1 + 8 + 4)
        + bytes(20) + descriptor(b'C', b'C', 4) + descriptor(b'N', b'N', 8)
        + descriptor(b'L', b'L', 1) + descriptor(b'D', b'D', 8) + descriptor(b'W', b'W', 4)
        + b'\x0d' + b' ab  -1.5e3   T20040229' + b'h\0\x0d\x01' + b'\x1a' + MEMO_MARK + memo)
    put('table', 'sample-icq', rd('samples/ICQ/12345678/Messages12345678.dbf') + MEMO_MARK
        + rd('samples/ICQ/12345678/Messages12345678.fpt'))


def histories():
    for p in glob.glob('samples/xml/**/*.xml', recursive=True):
        put('xml_section', p.split('/')[2] + '-' + os.path.basename(p), rd(p))
    for p in glob.glob('samples/qip/**/*.txt', recursive=True):
        put('qip', p.split('/')[2] + '-' + os.path.basename(p), rd(p))
    section = ('<root>\r\n<version>0x00000002</version>\r\n<event>\r\n\t<type>-1</type>\r\n'
               '\t<incoming>Yes</incoming>\r\n\t<time>4294967295</time>\r\n'
               '\t<text>\u0160\u00e1rka &amp; \u263a\r\n</text>\r\n\t<data>x</data>\r\n'
               '</event>\r\n</root>\r\n')
    put('xml_section', 'utf16le-bom.xml', b'\xff\xfe' + section.encode('utf-16-le'))
    put('xml_section', 'self-closing.xml',
        b'<root><event><type/><incoming>no</incoming><time>5</time><text a="1">t</text>'
        b'</event><bad>1</bad></root>')
    qip = ('--------------------------------------<-\r\nJan (09:05:07 4/05/2011)\r\n'
           'Ahoj \u0161\r\n\r\n-------------------------------------->-\r\n'
           'Me (23:59:59 31/12/9999)\r\n\tlast\r\n\r\n')
    put('qip', 'utf8-bom.txt', b'\xef\xbb\xbf' + qip.encode())
    put('qip', 'odd-header.txt', b'-------------------------------------->-\r\n'
        b'(1:2 3.4.5)\r\nx\r\n--------------------------------------<-\r\n\r\n\r\n')


def texts():
    put('text_file', 'qip.txt', rd('samples/qip/source/115838.txt'))
    put('text_file', 'section.xml', rd('samples/xml/source/115838/115838-0203.xml'))
    text = 'Dobr\u00fd den, \u0160\u00e1rko \u263a\r\n\U0001F600 line two\nthree\rfour\r\n'
    put('text_file', 'utf8-bom', b'\xef\xbb\xbf' + text.encode())
    put('text_file', 'utf16le-bom', b'\xff\xfe' + text.encode('utf-16-le'))
    put('text_file', 'utf16be-bom', b'\xfe\xff' + text.encode('utf-16-be'))
    put('text_file', 'utf32le-bom', b'\xff\xfe\0\0' + text.encode('utf-32-le'))
    put('text_file', 'ansi', 'Dobr\u00fd den, \u0160\u00e1rko\r\n\u017e'.encode('cp1250') + b'\x81\x83')
    put('text_file', 'bad-utf8',
        b'\xef\xbb\xbfa\xc3(\xed\xa0\x80\xed\xb0\x80\xf4\x90\x80\x80\xff\r\n')


def contacts():
    for p in glob.glob('samples/Contact List/*'):
        put('contacts', 'sample.clb', rd(p))
    put('contacts', 'separators.clb',
        b'#remark\r\n1\t100000\tHonza\tx\r\n2,107919,"Jan ""J"" Novak",y\n\n'
        b'3;115838;\xc8ern\xfd\r\n4\t\t\t\r\n')
    put('contacts', 'utf8-bom.clb', b'\xef\xbb\xbf1\t123757\tJani\xc4\x8dka\r\n')
    put('contacts', 'bad-number.clb', b'1\tabc\tName\r\n')


def numbers():
    # The text, then the choices that FuzzedDataProvider takes from the end of the data.
    tail = bytes(range(1, 31))
    for i, t in enumerate(['123', '0x1F', '-42', '1,234.5', '1.5e3', 'MIN', 'max', '(2+3)*4-1',
                           '2^10', '4294967295', '9223372036854775807', '-9223372036854775808',
                           '1e4932', '1/0', 'abc', '12 34', '[1,2]', '{3}', '5!', '0.1+0.2']):
        put('number', 'n%02d' % i, t.encode() + tail)


def dates():
    # One byte choosing fixed or locale formats, then the text.
    for i, t in enumerate(['29.2.2004', '2004-02-29', '2004:02:29', '2/29/2004', '20040229',
                           '040229', '31.12.9999', '0.0.0', '12:34:56.789', '23:59:59', '90',
                           '1:02:03,5', '4.05.2011 09:05:07', '30.02.2004 25:61:61',
                           '2004-02-29 12:00:00 PM']):
        for kind in (0, 2):
            put('date_time', 'd%02d-%d' % (i, kind), bytes([kind]) + t.encode())


if __name__ == '__main__':
    tables()
    histories()
    texts()
    contacts()
    numbers()
    dates()
