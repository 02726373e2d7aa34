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


def merges():
    # A source and an existing target of the same contact or month, separated by the mark.
    mark = b'\n--target--\n'
    qip_source = rd('samples/qip/source/115838.txt')
    for p in glob.glob('samples/qip/target/*.txt'):
        put('qip', 'merge-' + os.path.basename(p), rd('samples/qip/source/' + os.path.basename(p))
            + mark + rd(p) if os.path.exists('samples/qip/source/' + os.path.basename(p))
            else qip_source + mark + rd(p))
    for p in glob.glob('samples/xml/target/**/*.xml', recursive=True):
        src = p.replace('/target/', '/source/')
        if os.path.exists(src):
            put('xml_section', 'merge-' + os.path.basename(p), rd(src) + mark + rd(p))


def settings():
    put('settings', 'options.ini',
        b'\r\n[Options]\r\nLanguage=Czech\r\nLastUpdate=2011-05-04 09:05:07.250\r\n'
        b'Check=1\r\nSpin=-12\r\nFloat=2.5\r\nCombo=two\r\nString=a=b\r\nStrings=a\\nb\\t\\\\\r\n'
        b'Time=3600000\r\nColor=clBtnFace\r\nViewSplashScreen=0\r\n\r\n'
        b'[Global Options]\r\nDesktopIcon=0\r\nWindowBackgroundColor=-16777201\r\n'
        b'CheckForUpdateDaysPeriod=400\r\n\r\n[Statistics]\r\nRunCount=3\r\nReadBytes=12,345\r\n')
    put('settings', 'typed.ini',
        b'[Form]\nPosition=-10;20\nState=wsMaximized\nOther=2\nDate=2004-02-29\nTime=12:34:56.789\n'
        b'Big=99999999999999999999\nNeg=--+-5\nReal=1e400\nNaN=NAN\n[Files]\nFileCount=2\n'
        b'File0=/a b/c.txt\nFile1=\n[Lines]\nLineCount=5\nLine0=x\n')
    put('settings', 'odd-lines.ini',
        b'before the first section\r[a]]\rkey without equals\r=empty name\r\n[\n[]\nk==v\n\n')
    put('settings', 'utf16le.ini', b'\xff\xfe' + '[\u0160]\r\nJm\u00e9no=\u017elu\u0165ou\u010dk\u00fd\r\n'
        .encode('utf-16-le'))
    put('settings', 'ansi.ini', '[Options]\r\nName=\u017elu\u0165ou\u010dk\u00fd\r\n'.encode('cp1250'))


def dictionaries():
    put('dictionary', 'Czech.csv', rd('Languages/Czech.csv'))
    put('dictionary', 'quoted.csv',
        b'# remark\r\n"File, and more",Soubor\r\nRun;Spustit\r\n"Exit"\t"Konec ""k""\r\n'
        b'x,\xc5\xa1\r\n,empty\r\nmessages,zpr\xc3\xa1vy\r\n&Options,Mo\xc5\xbenosti\r\n')
    put('dictionary', 'utf16be.csv', b'\xfe\xff' + 'File,\u0424\u0430\u0439\u043b\n'.encode('utf-16-be'))


def command_lines():
    for i, args in enumerate([
            ['merge-xml', '--source', 'src', '--target=../t/', '--charset', 'windows-1251', '-n'],
            ['convert-dbf-qip', '--dbf=/x/Messages1.dbf', '--target', 't', '--user-name=Ann',
             '--contact-list', 'auto', '--qip-encoding=utf-8', '--log-level', 'fatal error'],
            ['convert-dbf-xml', '--dbf', 'a.dbf', '--target', '/', '--table-time-zone',
             'Europe/Prague', '--keep-runs=100', '--no-journal', '--progress', '-q'],
            ['merge-qip', '--source=//a/./b/../c', '--target', '.', '--contact-list=list.clb',
             '--no-wait'],
            ['undo', '--target', 't', '--run', '7', '--force', '--dry-run'],
            ['runs', '--target', 't', '--no-progress'],
            ['--help'], ['merge-xml', '--source'], ['--keep-runs=0']]):
        put('cli_options', 'args%02d' % i, b'\0'.join(a.encode() for a in args))
    for i, line in enumerate([
            b'/usr/bin/parlovex -Log=debug -Minimized', b'prog "-Log=Fatal Error" /Exit',
            b'prog -Helpme -LogConfirmation -x "" "a b"', b'prog\0-Exit=now\0-log=w\0 -Minimized']):
        put('params', 'line%02d' % i, line)


def hand_overs():
    for i, line in enumerate([b'/usr/bin/parlovex -Minimized -Log=debug', b'', b'prog "-Exit"']):
        put('hand_over', 'message%02d' % i, struct.pack('>I', len(line)) + line)
    put('hand_over', 'too-long', struct.pack('>I', 40000) + b'x')
    put('hand_over', 'trailing', struct.pack('>I', 2) + b'abc')


def versions():
    for i, v in enumerate([b'1.0.47.32', b'\xef\xbb\xbf 2.1\r\n', b'1.0.47.32+git.abc-1_2', b'N/A',
                           b'2147483647.2147483647.2147483647.2147483647', b'1.2.3.4.5',
                           b'<html>', b'1.0\x001.0.0.1', b'3\x002+beta']):
        put('version_text', 'v%02d' % i, v)


def tzif(version, transitions, types, footer):
    """A zone file: transitions as (unix time, type index), types as (offset, is dst, name)."""
    names = b''
    infos = b''
    for offset, dst, name in types:
        infos += struct.pack('>iBB', offset, dst, len(names))
        names += name + b'\0'

    def block(size):
        times = b''.join(struct.pack('>q' if size == 8 else '>i', t) for t, _ in transitions)
        indices = bytes(i for _, i in transitions)
        header = (b'TZif' + version + bytes(15)
                  + struct.pack('>6I', 0, 0, 0, len(transitions), len(types), len(names)))
        return header + times + indices + infos + names

    data = block(4)
    if version >= b'2':
        data += block(8) + b'\n' + footer + b'\n'
    return data


def zones():
    cet = [(3600, 0, b'CET'), (7200, 1, b'CEST')]
    put('time_zone', 'v1-two-transitions', tzif(b'\0', [(-1000000, 1), (2000000, 0)], cet, b''))
    put('time_zone', 'v2-rule', tzif(b'2', [(-2000000000, 1), (0, 0)], cet,
                                      b'CET-1CEST,M3.5.0,M10.5.0/3'))
    put('time_zone', 'v2-southern', tzif(b'2', [], [(-10800, 0, b'-03')],
                                          b'<-03>3<-02>,M10.1.0/0,M3.3.0/0'))
    put('time_zone', 'v3-no-rule', tzif(b'3', [(1234567890, 0)], [(0, 0, b'UTC')], b''))
    if os.path.exists('/usr/share/zoneinfo/Europe/Prague'):
        put('time_zone', 'Europe-Prague', rd('/usr/share/zoneinfo/Europe/Prague'))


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
    merges()
    settings()
    dictionaries()
    command_lines()
    hand_overs()
    versions()
    zones()
