#!/usr/bin/env python3
"""Writes every C++ sample of a Markdown guide as a source file of its own.

A sample with a main function is a whole program and is written as it stands; any other sample is
a fragment, written inside a function that gives it a world, a static ground body and a dynamic
body to work on (the fragment's own declarations stay local to it). Prints the names written, one
per line, so that the caller builds exactly those.

Usage: guide_samples.py GUIDE.md OUTPUT_DIR
"""
import pathlib
import re
import sys

FRAGMENT = """#include <kinetra/kinetra.h>

#include <cstdio>

// Guide sample {index} (line {line} of the guide), as a fragment.
static void Sample(ktWorld& world, ktBody* ground, ktBody* body)
{{
{code}}}

int main()
{{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef def;
    ktBody* ground = world.CreateBody(&def);
    def.type = kt_dynamicBody;
    def.position.Set(0.0f, 2.0f);
    ktBody* body = world.CreateBody(&def);
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    Sample(world, ground, body);
    world.Step(1.0f / 60.0f, 8, 3);
    return 0;
}}
"""


def main():
    guide = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    text = guide.read_text()
    samples = list(re.finditer(r"^```cpp\n(.*?)^```", text, re.S | re.M))
    if not samples:
        sys.exit(f"{guide}: no C++ samples")
    for index, match in enumerate(samples, 1):
        code = match.group(1)
        line = text.count("\n", 0, match.start()) + 1
        if re.search(r"\bint main\s*\(", code):
            source = f"// Guide sample {index} (line {line} of the guide).\n" + code
        else:
            indented = "".join("    " + l if l.strip() else l for l in code.splitlines(True))
            source = FRAGMENT.format(index=index, line=line, code=indented)
        name = f"guide_sample_{index:02d}"
        (out / f"{name}.cpp").write_text(source)
        print(name)


if __name__ == "__main__":
    main()
