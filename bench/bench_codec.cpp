// Cost of the message codec per field, for a message shaped like the game's
// larger ones: a character's state with ids, stats, position, names and
// money. Figures only; nothing here is asserted.
#include <benchmark/benchmark.h>

#include <string>

#include "net/MsgHandler.h"

namespace {

constexpr int kFields = 40;
constexpr unsigned short kType = 0x0412;

void writeMessage(MsgHandler& m) {
    m.WriteBegin();
    m.SetSendMsgType(kType);
    m.WriteLL(9007199254740993LL);        // character id
    m.WriteStr("Aldric_the_Bold");        // name
    m.WriteUChar(3);                      // job
    m.WriteUChar(1);                      // sex
    m.WriteShort(87);                     // level
    m.WriteInt(48210);                    // hp
    m.WriteInt(50000);                    // max hp
    m.WriteInt(12034);                    // mp
    m.WriteInt(15000);                    // max mp
    m.WriteLL(73400320123LL);             // experience
    m.WriteLL(1234567890123LL);           // gold
    m.WriteInt(88000);                    // bound gold
    m.WriteShort(1021);                   // map
    m.WriteShort(233);                    // tile x
    m.WriteShort(187);                    // tile y
    m.WriteUChar(5);                      // facing
    m.WriteFloat(4.75f);                  // speed
    m.WriteStr("Northwind Vanguard");     // guild
    m.WriteStr("Keeper of the Flame");    // title
    m.WriteInt(3120);                     // attack
    m.WriteInt(2804);                     // defence
    m.WriteInt(2990);                     // magic attack
    m.WriteInt(2650);                     // magic defence
    m.WriteFloat(0.125f);                 // critical rate
    m.WriteFloat(0.0625f);                // dodge rate
    m.WriteUShort(7);                     // vip level
    m.WriteUInt(0x80010203u);             // state flags
    m.WriteInt(-1);                       // team
    m.WriteLL(1730456789000LL);           // last login, ms
    m.WriteStr("Maerwyn");                // spouse
    m.WriteShort(-12);                    // pk value
    m.WriteUChar(2);                      // camp
    m.WriteInt(1520330);                  // power
    m.WriteFloat(7456.5f);                // x in pixels
    m.WriteFloat(5984.25f);               // y in pixels
    m.WriteInt(30017);                    // mount
    m.WriteInt(40002);                    // wings
    m.WriteShort(3);                      // pets
    m.WriteDouble(1234.5625);             // hours online
    m.WriteStrN("Fortune favours the bold", 32);  // signature
}

// Reads the fields back in wire order and folds them into one number, so
// that no read can be dropped as unused.
long long readMessage(MsgHandler& m) {
    long long sum = 0;
    sum += m.ReadLL();
    sum += m.ReadStr()[0];
    sum += m.ReadUChar();
    sum += m.ReadUChar();
    sum += m.ReadShort();
    for (int k = 0; k < 4; ++k) sum += m.ReadInt();
    sum += m.ReadLL();
    sum += m.ReadLL();
    sum += m.ReadInt();
    for (int k = 0; k < 3; ++k) sum += m.ReadShort();
    sum += m.ReadUChar();
    sum += static_cast<long long>(m.ReadFloat());
    sum += m.ReadStr()[0];
    sum += m.ReadStr()[0];
    for (int k = 0; k < 4; ++k) sum += m.ReadInt();
    sum += static_cast<long long>(m.ReadFloat() * 1000);
    sum += static_cast<long long>(m.ReadFloat() * 1000);
    sum += m.ReadUShort();
    sum += m.ReadUInt();
    sum += m.ReadInt();
    sum += m.ReadLL();
    sum += m.ReadStr()[0];
    sum += m.ReadShort();
    sum += m.ReadUChar();
    sum += m.ReadInt();
    sum += static_cast<long long>(m.ReadFloat());
    sum += static_cast<long long>(m.ReadFloat());
    sum += m.ReadInt();
    sum += m.ReadInt();
    sum += m.ReadShort();
    sum += static_cast<long long>(m.ReadDouble());
    sum += m.ReadStrN(32)[0];
    return sum;
}

void perField(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kFields);
    // Seconds per field (shown with an SI prefix: "n" is nanoseconds).
    state.counters["per_field"] =
        benchmark::Counter(kFields, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Building one message: WriteBegin, the type and the 40 fields.
void BM_WriteMixedMessage(benchmark::State& state) {
    MsgHandler& m = *MsgHandler::getInstance();
    for (auto _ : state) {
        writeMessage(m);
        benchmark::DoNotOptimize(m.GetSendBuffer());
        benchmark::ClobberMemory();
    }
    state.counters["body_bytes"] = m.GetSendLength();
    perField(state);
}
BENCHMARK(BM_WriteMixedMessage);

// Reading one received message: SetRecvMsg (copy and type) and the 40 fields.
void BM_ReadMixedMessage(benchmark::State& state) {
    MsgHandler& m = *MsgHandler::getInstance();
    writeMessage(m);
    const std::string body(m.GetSendBuffer(), static_cast<size_t>(m.GetSendLength()));
    for (auto _ : state) {
        m.SetRecvMsg(body.data(), kType, static_cast<int>(body.size()));
        benchmark::DoNotOptimize(readMessage(m));
    }
    if (!m.ReadResult()) state.SkipWithError("the message did not read back whole");
    state.counters["body_bytes"] = static_cast<double>(body.size());
    perField(state);
}
BENCHMARK(BM_ReadMixedMessage);

}  // namespace

BENCHMARK_MAIN();
