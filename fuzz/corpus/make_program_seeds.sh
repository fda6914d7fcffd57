#!/bin/sh
# Regenerates the seeds of the programs' fuzz targets (workbench_config, recorder_settings, recordings_list,
# audio_file, pkcs12, picture_import) in fuzz/corpus/. Needs python3, sox, ffmpeg, tiffcp and openssl; run
# from the project root.
set -eu
corpus=fuzz/corpus

python3 - "$corpus" <<'PY'
import sys
corpus = sys.argv[1]
def complemented(lines, brk):
    return brk.join(bytes(255 - b for b in line.encode('cp1252')).decode('latin-1') for line in lines).encode('latin-1') + brk.encode()
config = ["[SYSTEM]", "APPName=Workbench", "PDFPreview=True", "PDFtoImage=True", "PDFtoTXT=1", "PDFMerge=False",
          "PDFSplit=yes", "ScantoPDF=True", "OCR=True", "Tools=True", "Color=1", "HelpLink=https://h",
          "Company=Acme \xe9", "Version=2.5", "TourLink=t", "Homepage=https://x", "SupportEMail=a@b"]
open(f"{corpus}/workbench_config/full-crlf.dat", "wb").write(complemented(config, "\r\n"))
open(f"{corpus}/workbench_config/short-lf.dat", "wb").write(complemented(["[SYSTEM]", "OCR=True", "Version=1"], "\n"))
settings = """[SYSTEM]\r\nOutputWAVType=1\r\nOutputWAVPersets=2\r\nOutputMP3Type=0\r\nOutputMP3CBRBitRate=192\r\nOutputOGGQualityValue=5\r\nOutputWMAPresets=3\r\n[AGC]\r\nAGCEnabled=1\r\nAGCAttackTime=20\r\nAGCHightLevel=-3\r\n[OUTPUT]\r\nOP_OutputFolder=/tmp/rec\r\n"""
open(f"{corpus}/recorder_settings/settings.dat", "wb").write(settings.encode())
open(f"{corpus}/recorder_settings/odd.dat", "wb").write(b"[SYSTEM\nOutputWAVType=99999999999\n=x\n[AGC]\nAGCEnabled=yes\n\xff\xfe")
# Lists name files every Linux system has (the recordings themselves are elsewhere on each machine), files that
# are gone, folders, and names with bytes a path seldom holds.
lists = {
    "rows.dat": b"/proc/self/status\r\n/etc/hostname\r\n/nonexistent/take 1.wav\r\n/tmp\r\n/proc/self/status\r\n",
    "odd.dat": b"\r\n\n/proc/self/cmdline\n/etc/hostname\r\r\n\xff\xfe/x.mp3\r\n/etc/hostname\x00.ogg\r\n/dev/null",
}
for name, text in lists.items():
    open(f"{corpus}/recordings_list/{name}", "wb").write(text)
PY

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 8000 -c 1 -b 16 "$corpus/audio_file/tone.wav" synth 0.05 sine 440
sox -n -r 8000 -c 2 -b 8 "$corpus/audio_file/tone-8bit.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 "$corpus/audio_file/tone.ogg" synth 0.1 sine 440
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.1" -b:a 8k "$corpus/audio_file/tone.mp3"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=0.1" -c:a wmav2 -b:a 32k \
  "$corpus/audio_file/tone.wma"

# Pictures of 8 x 6 pixels in every format the scan page imports; the TIFF has three pages (colour, grey and
# a CCITT G4 one-bit page) and the GIF three frames.
pictures="$corpus/picture_import"
ffmpeg -loglevel error -f lavfi -i "testsrc=size=8x6:rate=1" -frames:v 1 "$tmp/colour.png"
for format in bmp png jpg; do ffmpeg -loglevel error -i "$tmp/colour.png" "$pictures/picture.$format"; done
ffmpeg -loglevel error -f lavfi -i "testsrc=size=8x6:rate=3" -frames:v 3 -loop 0 "$pictures/frames.gif"
ffmpeg -loglevel error -i "$tmp/colour.png" -compression_algo lzw "$tmp/colour.tif"
ffmpeg -loglevel error -i "$tmp/colour.png" -pix_fmt gray -compression_algo packbits "$tmp/grey.tif"
ffmpeg -loglevel error -i "$tmp/colour.png" -pix_fmt monob -compression_algo raw "$tmp/mono-raw.tif"
tiffcp -c g4 "$tmp/mono-raw.tif" "$tmp/mono.tif"
tiffcp "$tmp/colour.tif" "$tmp/grey.tif" "$tmp/mono.tif" "$pictures/pages.tif"

openssl req -x509 -newkey rsa:1024 -nodes -keyout "$tmp/key.pem" -out "$tmp/cert.pem" -days 1 -subj /CN=fuzz \
  2>/dev/null
openssl pkcs12 -export -inkey "$tmp/key.pem" -in "$tmp/cert.pem" -passout pass:secret -out "$corpus/pkcs12/aes.p12"
openssl pkcs12 -export -legacy -inkey "$tmp/key.pem" -in "$tmp/cert.pem" -passout pass:secret \
  -out "$corpus/pkcs12/legacy.p12" 2>/dev/null || true
openssl pkcs12 -export -nokeys -in "$tmp/cert.pem" -passout pass: -out "$corpus/pkcs12/no-key.p12"
