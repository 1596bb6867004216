"""The files an install holds, relative to its prefix."""

ICON_SIZES = (16, 32, 48, 64, 128)


def installed_files(app_id):
    return sorted([
        "bin/skarmo",
        "bin/skarmo-launch",
        f"share/applications/{app_id}.desktop",
        *(f"share/icons/hicolor/{size}x{size}/apps/{app_id}.png" for size in ICON_SIZES),
        f"share/metainfo/{app_id}.metainfo.xml",
        "share/man/man6/skarmo.6",
        "share/doc/skarmo/README.md",
    ])
