// The pieces of an encrypted packed-audio segment on their own: the ADTS frames kept and ID3 tags dropped
// whatever the tags hold, a segment that is neither refused with where, and AES-128 refusing what is not
// whole blocks with a PKCS#7 padding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include "hls/Aes128.h"
#include "hls/PackedAudio.h"
#include "support/CaseName.h"
#include "support/PackedAudioHls.h"

using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

// An ADTS frame of `payload` bytes after its 7-byte header (no checksum).
QByteArray AdtsFrame(int payload, char fill) {
    // The length field of an ADTS header counts the header too and spreads its 13 bits over bytes
    // 3 to 5. A payload of 300 gives 307: the top two bits are 0, the middle byte is 38 (307 >>
    // 3), and the low three bits, 3, are shifted to the top of byte 5, giving 0x7F.
    const int length = 7 + payload;
    QByteArray frame("\xFF\xF1\x50\x80", 4);
    frame[3] = static_cast<char>(0x80 | ((length >> 11) & 0x03));
    frame.append(static_cast<char>((length >> 3) & 0xFF));
    frame.append(static_cast<char>(((length & 0x07) << 5) | 0x1F));
    frame.append('\xFC');
    return frame + QByteArray(payload, fill);
}

// An ID3v2.4 tag of `size` bytes of frames, with a footer when asked.
QByteArray Id3Tag(int size, bool footer = false) {
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end.
    QByteArray tag("ID3\x04\x00", 5);
    tag.append(footer ? '\x10' : '\x00');
    // The size is written seven bits to a byte with the top bit clear, highest part first: 300
    // becomes 0, 0, 2, 44, as 2 * 128 + 44 = 300.
    for (const int shift : {21, 14, 7, 0}) {
        tag.append(static_cast<char>((size >> shift) & 0x7F));
    }
    tag += QByteArray(size, '\x01');
    // The size counts neither the ten-byte header nor the footer, so a reader that ignored the
    // footer flag would land on "3DI" instead of the next frame.
    return footer ? tag + QByteArray("3DI\x04\x00\x10\x00\x00\x00\x00", 10) : tag;
}

TEST(PackedAudio, KeepsEveryFrameInOrderAndDropsEveryTag) {
    const QByteArray a = AdtsFrame(20, 'a');
    const QByteArray b = AdtsFrame(300, 'b');
    // Tags stand before, between and after the frames; one has a footer and the last has no
    // content at all.
    const QByteArray segment = Id3Tag(53) + a + Id3Tag(4, true) + b + Id3Tag(0);
    EXPECT_EQ(FormatOf(segment), SegmentFormat::PackedAudio);
    QByteArray frames;
    // An empty string means success; otherwise the text says what was wrong and at which byte.
    EXPECT_EQ(AppendAdtsFrames(segment, frames), QString());
    EXPECT_EQ(frames, a + b);
}

TEST(PackedAudio, TellsASegmentByItsFirstBytes) {
    EXPECT_EQ(FormatOf(QByteArray("\x47\x40\x11\x10", 4)), SegmentFormat::MpegTs);
    EXPECT_EQ(FormatOf(AdtsFrame(4, 'x')), SegmentFormat::PackedAudio);
    EXPECT_EQ(FormatOf(Id3Tag(1)), SegmentFormat::PackedAudio);
    // The literal is in two parts because "f" is a hex digit and would otherwise be read as part
    // of the \x18 escape.
    EXPECT_EQ(FormatOf(QByteArray("\x00\x00\x00\x18"
                                  "ftypmp42",
                                  12)),
              SegmentFormat::Unknown);
    EXPECT_EQ(FormatOf(QByteArray()), SegmentFormat::Unknown);
}

// why is a part of the expected message, with the offset at which the refused piece starts.
struct BrokenCase {
    const char* name;
    QByteArray segment;
    const char* why;
};

class BrokenPackedAudio : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPackedAudio, IsRefusedSayingWhere) {
    QByteArray frames;
    EXPECT_THAT(AppendAdtsFrames(GetParam().segment, frames).toStdString(), HasSubstr(GetParam().why));
}

// AdtsFrame(10) is 7 + 10 = 17 bytes long, so whatever follows it starts at byte 17. The unsafe
// size has the top bit set in its last byte, which a seven-bit size never has. The last case
// states a length of 4 (0x9F >> 5), less than its own 7-byte header, so stepping on by it would
// land inside the header.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPackedAudio,
    ::testing::Values(BrokenCase{"AFrameCutShort", AdtsFrame(10, 'a') + AdtsFrame(100, 'b').left(50),
                                 "an audio frame cut short at byte 17"},
                      BrokenCase{"ATagLongerThanTheSegment", Id3Tag(100).left(60),
                                 "an ID3 tag cut short at byte 0"},
                      BrokenCase{"ATagWithAnUnsafeSize", QByteArray("ID3\x04\x00\x00\x00\x00\x00\x80", 10),
                                 "an ID3 tag cut short at byte 0"},
                      BrokenCase{"BytesBetweenFrames", AdtsFrame(10, 'a') + "junk" + AdtsFrame(10, 'b'),
                                 "neither audio nor an ID3 tag at byte 17"},
                      BrokenCase{"AFrameShorterThanItsHeader", QByteArray("\xFF\xF1\x50\x80\x00\x9F\xFC", 7),
                                 "an audio frame cut short at byte 0"}),
    test::CaseName());

TEST(Aes128, DecryptsWhatWasEncryptedWithTheSequenceNumberAsIv) {
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // These sizes lie on both sides of a block edge. Padding is always added, so 15 bytes encrypt
    // to 16, while 16 encrypt to 32 and an empty text to one whole block.
    for (const qsizetype size : {0, 1, 15, 16, 17, 4096}) {
        const QByteArray plain(size, 'p');
        const std::optional<QByteArray> back =
            DecryptAes128Cbc(test::EncryptSegment(plain, key, 417), key, SequenceIv(417));
        ASSERT_TRUE(back.has_value()) << size;
        EXPECT_EQ(*back, plain);
    }
    // The number is written big-endian into 16 bytes, so 0x0102 fills the last two.
    EXPECT_EQ(SequenceIv(0x0102), QByteArray::fromHex("00000000000000000000000000000102"));
}

TEST(Aes128, RefusesPartBlocksAWrongPaddingAndAWrongKeyLength) {
    const QByteArray key(16, 'k');
    const QByteArray sealed = test::EncryptSegment(QByteArray(40, 'p'), key, 1);
    // 40 bytes are padded to 48; one less is 47, which is not a multiple of 16.
    EXPECT_FALSE(DecryptAes128Cbc(sealed.left(sealed.size() - 1), key, SequenceIv(1)));
    // Even an empty text encrypts to one block of padding, so no bytes at all cannot be a valid
    // result.
    EXPECT_FALSE(DecryptAes128Cbc(QByteArray(), key, SequenceIv(1)));
    EXPECT_FALSE(DecryptAes128Cbc(sealed, key.left(15), SequenceIv(1)));
    // Whole blocks whose last byte is no padding: the block of padding the cipher added is dropped.
    QByteArray plain(32, 'p');
    // A PKCS#7 padding byte is between 1 and 16, so a zero at the end cannot be one.
    plain[31] = '\0';
    // The 32 bytes encrypt to 48. In CBC a block needs only the one before it to decrypt, so the
    // first 32 still give the plain text back, now ending in the zero.
    const QByteArray unpadded = test::EncryptSegment(plain, key, 1).left(32);
    EXPECT_FALSE(DecryptAes128Cbc(unpadded, key, SequenceIv(1)));
}

}  // namespace
}  // namespace kanorive
