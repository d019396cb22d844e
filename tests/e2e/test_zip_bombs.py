"""ZIP bombs sent as an extension and as an uploaded file are refused, and
nothing of them stays in the driver's temporary directory."""

import base64
import os
import struct
import zlib

import pytest
from selenium.common.exceptions import WebDriverException

from conftest import session_capabilities
from session_helpers import open_session

MEGABYTE = 1 << 20
TOO_LARGE = "the archive unpacks to more than 536870912 bytes"


def zip_bomb(entries, megabytes, declared_size=None):
    """A ZIP archive, in base64, of `entries` files of `megabytes` MiB of
    zeros each, deflated to about a thousandth of that without deflating it
    all: a fully flushed megabyte can be repeated. Each entry declares
    `declared_size` bytes (by default its true size); its CRC is that of the
    whole data."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
    megabyte = compressor.compress(bytes(MEGABYTE)) + compressor.flush(zlib.Z_FULL_FLUSH)
    data = megabyte * megabytes + b"\x03\x00"  # an empty final block
    crc = 0
    for _ in range(megabytes):
        crc = zlib.crc32(bytes(MEGABYTE), crc)
    declared = megabytes * MEGABYTE if declared_size is None else declared_size
    local_records, central_records = b"", b""
    for index in range(entries):
        name = f"{index}.bin".encode()
        # version needed, flags, method (deflate), time, date, CRC, sizes, name and extra lengths
        shared = struct.pack("<HHHHHIIIHH", 20, 0, 8, 0, 0x21, crc, len(data), declared, len(name), 0)
        # comment length, disk, internal and external attributes, offset of the local record
        trailer = struct.pack("<HHHII", 0, 0, 0, 0, len(local_records))
        central_records += struct.pack("<IH", 0x02014B50, 20) + shared + trailer + name
        local_records += struct.pack("<I", 0x04034B50) + shared + name + data
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(central_records), len(local_records), 0)
    return base64.b64encode(local_records + central_records + end).decode()


def files_below(directory):
    return [os.path.join(root, name) for root, _, names in os.walk(directory) for name in names]


def test_a_zip_bomb_extension_is_refused_and_nothing_stays(session_driver, machine):
    capabilities = session_capabilities(extensions=[zip_bomb(5, 128)])
    status, reply = session_driver.json("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
    assert status == 500 and TOO_LARGE in reply["value"]["message"], reply
    assert files_below(machine.tmp_dir) == []


@pytest.mark.parametrize("bomb, error", [
    (zip_bomb(5, 128), TOO_LARGE),
    # Past its declared size the data is not read, and what was read fails the CRC.
    (zip_bomb(1, 64, declared_size=MEGABYTE), "the data of entry '0.bin' is damaged"),
], ids=["declared", "lying"])
def test_a_zip_bomb_upload_is_refused_and_nothing_stays(session_driver, machine, bomb, error):
    session = open_session(session_driver)
    try:
        with pytest.raises(WebDriverException, match="unable to unzip 'file'") as refused:
            session.execute("uploadFile", {"file": bomb})
        assert error in refused.value.msg
        # Not even the upload's own directory stays.
        assert [name for _, names, _ in os.walk(machine.tmp_dir) for name in names if name.startswith("upload")] == []
    finally:
        session.quit()
