// FPGA bitstream loading. The 3200, 3300 and 3800 take the whole file every
// time and confirm it; the later models say first whether an FPGA is there
// and are spared a file they already hold.
#include <fstream>
#include <vector>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "protocol/CommandBytes.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"

namespace {

constexpr int kHeaderScan = 100;        // the configuration starts within this many bytes
constexpr int kPacketData = 60;         // file bytes per load packet
constexpr int kFirstGenPackets = 136;   // 3200, 3300, 3800
constexpr int kSecondGenPackets = 533;  // 3400 and later

// Reads no more of the file than a load can send.
bool ReadBitstreamFile(const std::string& requested, int maxPackets, std::vector<unsigned char>& bytes) {
  const std::string path = platform::ExistingFileNoCase(requested);
  if (!platform::FileExists(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(kHeaderScan + maxPackets * kPacketData));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

// Where the configuration data begin: at the first 0xFF of the header scan,
// or at its last byte when the scan finds none.
std::size_t DataStart(const std::vector<unsigned char>& file) {
  const std::size_t scan = std::min<std::size_t>(file.size(), kHeaderScan);
  for (std::size_t i = 0; i < scan; ++i)
    if (file[i] == 0xFF) return i;
  return scan == 0 ? 0 : scan - 1;
}

// One bulk write per packet: control 0x22 and 60 file bytes, zeros past the
// end. A file that ends at a packet's end is followed by a packet of zeros.
void SendPackets(const std::vector<unsigned char>& file, std::size_t pos, int maxPackets) {
  for (int packet = 0; packet < maxPackets; ++packet) {
    UsbPut4(Cmd::WriteControl, Ctl::FpgaData, 0x00, 0x00);
    bool hitEnd = false;
    for (int i = 0; i < kPacketData; ++i) {
      hitEnd = pos >= file.size();
      UsbPut1(hitEnd ? 0 : file[pos++]);
    }
    UsbFlush();
    if (hitEnd) return;
  }
}

bool IsSecondGeneration(int model) { return model == 3400 || model == 3500 || model >= 3900; }

// Shows what went wrong with a load; the operation that asked for it says it too.
void RefuseLoad(const char* text) {
  platform::ShowBox(text);
  NoteLinkRefusal(text);
}

}  // namespace

void LoadBitstream(const std::string& name) {
  if (!Ep3 || !Ep3->Connected || Ep3->ProgrammerModel == 617) return;
  const int model = Ep3->ProgrammerModel;
  std::vector<unsigned char> file;

  // A load whose packets or replies were lost put nothing in the FPGA that
  // anyone can rely on: it is not counted as loaded, so the next request
  // sends the file again.
  const unsigned writeFailures = UsbWriteFailures;
  const unsigned readFailures = UsbReadFailures;

  if (!IsSecondGeneration(model)) {
    if (!ReadBitstreamFile(platform::AppPath("BLib\\" + name), kFirstGenPackets, file)) platform::FatalExit("缺文件(bit)!", 1);
    const std::size_t start = DataStart(file);
    LoadedBitstream.clear();
    SetControl(Ctl::FpgaLoadStart, 0);
    UsbFlush();
    SendPackets(file, start, kFirstGenPackets);
    SetControl(Ctl::FpgaLoadEnd, 0);
    UsbRead64(UsbReply);
    // A lost end reply has been reported as such; its zeros are no status.
    const bool replied = UsbReadFailures == readFailures;
    if (replied && UsbReply[0] == 0)
      RefuseLoad("Load bit status error!");
    else if (replied && UsbWriteFailures == writeFailures)
      LoadedBitstream = name;
    Ep3->SelectVppPin(0);
    return;
  }

  const std::string path = platform::AppPath((model >= 5100 ? "BLib3\\" : "BLib2\\") + name);
  if (path == LastBitstreamPath) {  // the FPGA holds it already
    LoadedBitstream = name;
    return;
  }
  LoadedBitstream.clear();
  // The path is remembered only once the file went out: a missing file or an
  // FPGA that does not answer is reported again on the next request instead of
  // leaving the family working with another configuration.
  if (!ReadBitstreamFile(path, kSecondGenPackets, file)) {
    RefuseLoad("缺文件(bit)!");
    return;
  }
  const std::size_t start = DataStart(file);
  SetControl(Ctl::FpgaLoadStart, 0);
  UsbFlush();
  UsbRead64(UsbReply);
  // The start request went out, so what the FPGA held before is not certain.
  if (UsbReadFailures != readFailures) {
    // No answer is not "no FPGA": the lost reply has been reported as such.
    LastBitstreamPath.clear();
    return;
  }
  if (UsbReply[0] == 0) {
    LastBitstreamPath.clear();
    RefuseLoad("No FPGA!");
    return;
  }
  SendPackets(file, start, kSecondGenPackets);
  if (UsbWriteFailures != writeFailures) {
    LastBitstreamPath.clear();
    return;
  }
  LastBitstreamPath = path;
  LoadedBitstream = name;
}
