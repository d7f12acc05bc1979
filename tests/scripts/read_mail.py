#!/usr/bin/env python3
"""Reads a message file with Python's own MIME parser, independently of the
game's writer: prints one line per part (type, file name, disposition) and
writes each decoded body to OUTDIR/part<N>. Fails on any parser defect."""
import email
import email.policy
import sys
from pathlib import Path


def main():
    message_path, out_dir = Path(sys.argv[1]), Path(sys.argv[2])
    with message_path.open("rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    defects = list(msg.defects)
    print(f"subject|{msg['Subject']}")
    print(f"unsent|{msg['X-Unsent']}")
    print(f"root|{msg.get_content_type()}")
    for n, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
        defects += part.defects
        payload = part.get_payload(decode=True) or b""
        (out_dir / f"part{n}").write_bytes(payload)
        print(f"part|{part.get_content_type()}|{part.get_filename() or ''}|{part.get_content_disposition() or ''}")
    if defects:
        print("defects|" + ", ".join(type(d).__name__ for d in defects))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
