#!/usr/bin/python3
"""Writes dBase test tables with Debian's python3-dbf (Visual FoxPro format, 4-byte binary memo
block numbers) into the folder given as the only argument.

kinds.dbf: one column of every kind the reader knows, three records, the second deleted.
icq.dbf:   an ICQ 2003b message table (ID, USERID, SUBJECT, FOLDERID, GUID, EXTID, TIME, UNREAD,
           ALL, ALL2) with the rows the row decoder tests expect.
"""
import os
import struct
import sys

import dbf


def kinds(folder):
    table = dbf.Table(os.path.join(folder, 'kinds.dbf'),
                      'NAME C(20); AMOUNT N(8,2); COUNT N(5,0); FLAG L; BORN D; NOTE M BINARY',
                      dbf_type='vfp', codepage='cp1250')
    table.open(dbf.READ_WRITE)
    table.append(('Jan Novak', 12, 1, True, dbf.Date(2004, 2, 29), b'binary \x00\x01\xff'))
    table.append(('deleted', 7.5, 2, False, None, b''))
    table.append(('', 0, -3, None, None, b'x' * 5000))
    dbf.delete(table[1])
    table.close()


def all_record(ansi):
    """The ALL memo: the text's length at offset 42, the text from offset 46, at least 69 bytes."""
    record = bytes(42) + struct.pack('<I', len(ansi)) + ansi
    return record + bytes(max(1, 69 - len(record)))


def icq(folder):
    table = dbf.Table(os.path.join(folder, 'icq.dbf'),
                      'ID N(10,0); USERID C(20); SUBJECT C(10); FOLDERID N(5,0); GUID C(38); '
                      'EXTID N(5,0); TIME C(20); UNREAD L; ALL M BINARY; ALL2 M BINARY',
                      dbf_type='vfp', codepage='cp1250')
    table.open(dbf.READ_WRITE)
    guid = '{00000000-0000-0000-0000-000000000000}'
    rows = [
        # Incoming plain message with an ANSI record and a Unicode text (the Unicode text wins:
        # the ANSI one holds "?" for what windows-1250 lacks).
        (1, '12345', 'x', 5, guid, 0, '2004022923:59:58.500', False,
         all_record('Ahoj <b> & \u0161arka ?\r\n'.encode('cp1250')),
         'Ahoj <b> & \u0161arka \u263a\r\n'.encode('utf-16-le')),
        # Sent message whose text comes from ALL2 only (ALL too short).
        (2, '555', 'x', 4, guid, 0, '2004030112:00:00.000', False,
         b'short', 'Dobr\u00fd den \u263a'.encode('utf-16-le')),
        # Folder 1 with EXTID 3: type 3, received.
        (3, '555', 'x', 1, guid, 3, '2004030112:00:01.000', False, all_record(b'url'), b''),
        # A deleted row.
        (4, '777', 'x', 4, guid, 0, '2004030112:00:02.000', False, all_record(b'gone'), b''),
    ]
    for row in rows:
        table.append(row)
    dbf.delete(table[3])
    table.close()


if __name__ == '__main__':
    kinds(sys.argv[1])
    icq(sys.argv[1])
