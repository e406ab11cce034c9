#!/usr/bin/python3
"""pixels.py: pixels of a screenshot.
  pixels.py FILE.png X Y [X Y ...]       "R G B" of each point, one a line
  pixels.py FILE.png --rect X Y W H      "X Y R G B" of every pixel of the rectangle (clipped to the image)
"""
import sys

from PIL import Image

if len(sys.argv) < 3:
    sys.exit(__doc__)
image = Image.open(sys.argv[1]).convert('RGB')
px = image.load()
args = sys.argv[2:]
out = []
if args[0] == '--rect' and len(args) == 5:
    x0, y0, w, h = map(int, args[1:])
    for y in range(max(0, y0), min(image.height, y0 + h)):
        for x in range(max(0, x0), min(image.width, x0 + w)):
            out.append('%d %d %d %d %d' % ((x, y) + px[x, y]))
elif len(args) % 2 == 0:
    for x, y in zip(map(int, args[0::2]), map(int, args[1::2])):
        out.append('%d %d %d' % px[x, y] if 0 <= x < image.width and 0 <= y < image.height else 'outside')
else:
    sys.exit(__doc__)
print('\n'.join(out))
