#!/usr/bin/env python3
"""Checks that every include between layer folders of src/ points down the layer
order (the same order the CMake libraries link in), so no layer reaches up.
Usage: check_layers.py SRC_DIR. Prints each offending include; exit 1 when any."""

import os
import re
import sys

# Each layer and the layers it may include (besides itself), bottom to top.
LAYERS = {
    "platform": set(),
    "localisation": {"platform"},
    "supervision": {"localisation", "platform"},
    "catalogue": {"supervision", "localisation", "platform"},
    "core": {"catalogue", "supervision", "localisation", "platform"},
    "scalelink": {"core", "catalogue", "supervision", "localisation", "platform"},
    "channels": {"scalelink", "core", "catalogue", "supervision", "localisation", "platform"},
    "printing": {"core", "catalogue", "supervision", "localisation", "platform"},
    "http": {"channels", "printing", "scalelink", "core", "catalogue", "supervision",
             "localisation", "platform"},
    "ui": {"channels", "printing", "scalelink", "core", "catalogue", "supervision",
           "localisation", "platform"},
}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main():
    src = sys.argv[1]
    bad = 0
    for layer in sorted(os.listdir(src)):
        if layer == "app" or not os.path.isdir(os.path.join(src, layer)):
            continue
        if layer not in LAYERS:
            print(f"{layer}: a folder of src/ that is not a known layer")
            bad += 1
            continue
        allowed = LAYERS[layer] | {layer}
        for root, _, files in os.walk(os.path.join(src, layer)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE_RE.match(line)
                        if m and m.group(1) in LAYERS and m.group(1) not in allowed:
                            rel = os.path.relpath(path, src)
                            print(f"{rel}:{number}: {layer} includes {m.group(1)}")
                            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
