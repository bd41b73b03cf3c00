#!/usr/bin/env python3
"""Makes the editor's embedded fonts from the files of the npm packages inter-ui and
@expo-google-fonts/josefin-sans.

For each Inter face: WOFF2 to a TrueType-flavoured OpenType file, subset to the editor's
characters, GPOS pair kerning flattened into an old-style 'kern' table (the only kerning the
framework's FreeType path reads), GSUB/GPOS/GDEF dropped (the framework shapes nothing).
Beside each plain face a tabular one: the same subset with every character that has a 'tnum'
alternate mapped to it, under its own family name so the two never share cached glyphs.
Josefin Sans Light keeps all its glyphs and gains a 'kern' table the same way.

usage: prepare_fonts.py INTER_PACKAGE_DIR JOSEFIN_PACKAGE_DIR OUTPUT_DIR
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

# The characters the editor sets: inclusive ranges, less the soft hyphen and U+0149.
CHARACTER_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x017F), (0x0394, 0x0394), (0x039B, 0x039B), (0x03BC, 0x03BC),
    (0x2010, 0x2027), (0x2030, 0x203A), (0x2044, 0x2044), (0x2190, 0x2193), (0x2197, 0x2198),
    (0x21BA, 0x21BB), (0x2212, 0x2212), (0x221E, 0x221E), (0x2248, 0x2248), (0x2264, 0x2265),
    (0x25CB, 0x25CB), (0x25CF, 0x25CF), (0x2713, 0x2713),
]
EXCLUDED = {0x00AD, 0x0149}

INTER_FACES = [  # (package file, output name)
    ("web/Inter-Regular.woff2", "InterRegular"),
    ("web/Inter-Medium.woff2", "InterMedium"),
    ("display/InterDisplay-Light.woff2", "InterDisplayLight"),
]
JOSEFIN_FACE = ("300Light/JosefinSans_300Light.ttf", "JosefinSansLight")

# The old 'kern' format 0 holds at most 10920 pairs per subtable (a 16-bit length).
PAIRS_PER_SUBTABLE = 10000
# Name records that carry the family: family, unique id, full name, PostScript name,
# typographic family, WWS family.
FAMILY_NAME_IDS = (1, 3, 4, 6, 16, 21)


def editor_characters():
    return [c for lo, hi in CHARACTER_RANGES for c in range(lo, hi + 1) if c not in EXCLUDED]


def lookups_of_feature(table, tag):
    indices = []
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag == tag:
            indices += [i for i in record.Feature.LookupListIndex if i not in indices]
    return [table.LookupList.Lookup[i] for i in sorted(indices)]


def subtables(lookup):
    """The lookup's subtables, extension wrappers opened."""
    for st in lookup.SubTable:
        yield st.ExtSubTable if lookup.LookupType in (7, 9) else st


def tabular_map(font):
    """glyph -> tabular glyph, from the single substitutions of the 'tnum' feature."""
    mapping = {}
    if "GSUB" not in font:
        return mapping
    for lookup in lookups_of_feature(font["GSUB"].table, "tnum"):
        for st in subtables(lookup):
            if hasattr(st, "mapping"):
                for glyph, alternate in st.mapping.items():
                    mapping.setdefault(glyph, alternate)
    return mapping


def pair_advance(st, left, right, class_def_cache):
    """(matched, x advance) of one PairPos subtable for the glyph pair, as a shaper applies it:
    a subtable whose coverage holds the left glyph ends the lookup when it has the pair
    (format 1) or always (format 2)."""
    if left not in st.Coverage.glyphs:
        return False, 0
    if st.Format == 1:
        pair_set = st.PairSet[st.Coverage.glyphs.index(left)]
        for record in pair_set.PairValueRecord:
            if record.SecondGlyph == right:
                v = record.Value1
                return True, (getattr(v, "XAdvance", 0) or 0) if v else 0
        return False, 0
    key = id(st)
    if key not in class_def_cache:
        class_def_cache[key] = (st.ClassDef1.classDefs, st.ClassDef2.classDefs)
    classes1, classes2 = class_def_cache[key]
    v = st.Class1Record[classes1.get(left, 0)].Class2Record[classes2.get(right, 0)].Value1
    return True, (getattr(v, "XAdvance", 0) or 0) if v else 0


def kerning_pairs(font):
    """Every non-zero horizontal kerning between two mapped glyphs, from GPOS 'kern'."""
    if "GPOS" not in font:
        return {}
    lookups = lookups_of_feature(font["GPOS"].table, "kern")
    glyphs = sorted(set(font.getBestCmap().values()))
    cache = {}
    pairs = {}
    for lookup in lookups:
        tables = [st for st in subtables(lookup) if getattr(st, "Format", 0) in (1, 2)]
        lefts = set().union(*(st.Coverage.glyphs for st in tables)) if tables else set()
        for left in glyphs:
            if left not in lefts:
                continue
            for right in glyphs:
                for st in tables:
                    matched, advance = pair_advance(st, left, right, cache)
                    if matched:
                        if advance:
                            pairs[(left, right)] = pairs.get((left, right), 0) + advance
                        break
    return {k: v for k, v in pairs.items() if v}


def add_kern_table(font, pairs):
    if not pairs:
        return
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = []
    items = sorted(pairs.items(), key=lambda kv: (font.getGlyphID(kv[0][0]), font.getGlyphID(kv[0][1])))
    for start in range(0, len(items), PAIRS_PER_SUBTABLE):
        table = KernTable_format_0()
        table.version = 0
        table.coverage = 1  # horizontal kerning
        table.format = 0
        table.kernTable = dict(items[start:start + PAIRS_PER_SUBTABLE])
        kern.kernTables.append(table)
    font["kern"] = kern


def rename_family(font, suffix):
    for record in font["name"].names:
        if record.nameID not in FAMILY_NAME_IDS:
            continue
        text = record.toUnicode()
        if record.nameID == 6:  # PostScript names carry no spaces: Inter-Regular
            family, _, style = text.partition("-")
            text = family + suffix + ("-" + style if style else "")
        elif record.nameID == 3:
            text = text + suffix
        else:
            for family in ("Inter Display", "Inter"):
                if text.startswith(family):
                    text = family + " " + suffix + text[len(family):]
                    break
        record.string = text


def map_tabular(font):
    mapping = tabular_map(font)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap = {c: mapping.get(g, g) for c, g in table.cmap.items()}
    return len(mapping)


def subset_font(font, characters, keep_all_glyphs=False):
    options = subset.Options()
    options.layout_features = ["kern"]  # kept only to flatten into 'kern', then dropped
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = False
    options.glyph_names = False
    options.drop_tables += ["DSIG", "STAT"]
    subsetter = subset.Subsetter(options)
    if keep_all_glyphs:
        subsetter.populate(glyphs=font.getGlyphOrder())
    else:
        subsetter.populate(unicodes=characters)
    subsetter.subset(font)


def finish(font, path):
    add_kern_table(font, kerning_pairs(font))
    for tag in ("GPOS", "GSUB", "GDEF"):
        if tag in font:
            del font[tag]
    font.flavor = None
    font.save(path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    inter_dir, josefin_dir, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    characters = editor_characters()

    for source, name in INTER_FACES:
        for tabular in (False, True):
            font = TTFont(os.path.join(inter_dir, source), recalcTimestamp=False)
            if tabular:
                if map_tabular(font) == 0:
                    sys.exit("prepare_fonts: %s has no tabular figures" % source)
                rename_family(font, "Tabular")
            subset_font(font, characters)
            finish(font, os.path.join(out_dir, name + ("Tabular" if tabular else "") + ".ttf"))

    source, name = JOSEFIN_FACE
    font = TTFont(os.path.join(josefin_dir, source), recalcTimestamp=False)
    subset_font(font, None, keep_all_glyphs=True)
    finish(font, os.path.join(out_dir, name + ".ttf"))


if __name__ == "__main__":
    main()
