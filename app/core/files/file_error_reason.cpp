#include "app/core/files/file_error_reason.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace quillet {
namespace {

// A reason within a sentence: without its full stop.
std::string WithinSentence(std::string reason) {
  if (reason.ends_with("。")) reason.resize(reason.size() - std::string_view("。").size());
  return reason;
}

// What was left undone once the new document stood at its path.
std::string PlacedUnfinishedReason(const FileError& error) {
  std::string problems;
  if (!error.leftover.empty())
    problems = "先前的文件未能删除，仍在 " + error.leftover.native() + "（" +
               WithinSentence(FileErrorReason(error.leftoverNumber)) + "）";
  if (error.unsyncedNumber != 0)
    problems += (problems.empty() ? "" : "；") + std::string("文件夹未能同步到磁盘，断电后新文档可能丢失（") +
                WithinSentence(FileErrorReason(error.unsyncedNumber)) + "）";
  return "新文档已在 " + error.placed.native() + "，但" + problems + "。";
}

}  // namespace

std::string FileErrorReason(int errorNumber) {
  switch (errorNumber) {
    case ENOENT: return "文件或文件夹不存在。";
    case ENOTDIR: return "路径中有一部分不是文件夹。";
    case EISDIR: return "这是一个文件夹，不是文件。";
    case EACCES: return "没有权限访问该文件或文件夹。";
    // What a file system says of a file set immutable or append-only, and
    // of another user's file in a sticky folder (such as /tmp).
    case EPERM: return "文件或文件夹受到保护，不允许这样改动（它被设为不可更改或只能追加，或是设了粘滞位的文件夹里其他用户的文件）。";
    case EROFS: return "文件系统是只读的，不能写入。";
    case ENOSPC: return "磁盘空间已满。";
    case EDQUOT: return "磁盘配额已用完。";
    case EFBIG: return "文件太大。";
    case ENAMETOOLONG: return "文件名太长。";
    case ETXTBSY: return "文件正被作为程序运行，不能写入。";
    case EBUSY: return "文件或设备正忙。";
    case EMFILE:
    case ENFILE: return "打开的文件太多。";
    case EIO: return "读写磁盘时出错。";
    case ELOOP: return "符号链接层数太多。";
    case EEXIST: return "文件已存在。";
    case ENOMEM: return "内存不足。";
    case EBADF: return "这个流没有打开。";
    case EPIPE: return "读取输出的一方已经关闭。";
    // What an opening may meet where a device, a network or FUSE file
    // system, or an encrypted folder stands.
    case ENXIO: return "设备不存在或没有连接。";
    case ENODEV: return "没有这样的设备，或文件系统不支持这样打开。";
    case EAGAIN: return "文件暂时不能使用，请稍后再试。";
    case EINTR: return "操作被信号打断了。";
    case EINVAL:
    case EOPNOTSUPP: return "文件系统不支持这样的操作。";
    case EOVERFLOW: return "文件太大，无法处理。";
    case ENOTCONN: return "文件所在的文件系统已断开（例如挂载它的程序已经退出）。";
    case ESTALE: return "文件在网络文件系统上已经失效，请重新打开它所在的文件夹。";
    case ETIMEDOUT: return "等待文件系统回应时超时。";
    case ENOKEY: return "文件已加密，没有解开它的密钥。";
    case EUCLEAN: return "文件系统已损坏，需要修复。";
    case EXDEV: return "文件不在同一个文件系统上。";
    case EMLINK: return "文件的链接太多。";
    case ENOTEMPTY: return "文件夹不是空的。";
    case ENOLCK: return "没有可用的文件锁。";
    case ENOSYS: return "系统不支持这个操作。";
    // Any other, in words of its own, framed so that no reason is English
    // alone.
    default:
      return "系统报告了一个错误（错误号 " + std::to_string(errorNumber) + "：" + std::strerror(errorNumber) + "）。";
  }
}

std::string FileErrorReason(const FileError& error) {
  using Kind = FileError::Kind;
  switch (error.kind) {
    case Kind::kNone: return "";
    case Kind::kSystem: return FileErrorReason(error.number);
    case Kind::kNotAFile: return "这不是普通文件，不能替换。";
    case Kind::kForeignLink:
      return "路径上有属于其他用户的符号链接，为安全起见，不经由它写入设备、命名管道或程序的流。";
    case Kind::kSharedFolderFile:
      return "这是其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的文件或命名管道，为安全起见，不替换也不写入它。";
    case Kind::kSharedFolderLink:
      return "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的符号链接，为安全起见，不经由它写入。";
    case Kind::kSharedFolderInputLink:
      return "路径上有其他用户放在设了粘滞位、所有用户都可写入的文件夹（如 /tmp）里的符号链接，为安全起见，不经由它读取。";
    case Kind::kUnreadableAttributes:
      return "读不到先前那个文件的访问权限和扩展属性（" + WithinSentence(FileErrorReason(error.number)) +
             "），替换会使它们丢失，所以没有写入。";
    case Kind::kNoProcStream: return "没有 /proc，无法重新打开这个流来写入。";
    case Kind::kInputIsOutput: return "输出和输入是同一个文件，写入会破坏输入，所以没有写入。";
    case Kind::kNoReader: return "这是一个命名管道，现在没有程序读取它，所以没有写入。";
    case Kind::kStopped: return "写入已停止。";
    case Kind::kSocketInput: return "这是一个套接字，不是文件，不能读取。";
    case Kind::kInputChanged: return "输入文件在转换时被改动了，请再转换一次。";
    case Kind::kResultChanged: return "转换结果文件已被其他程序改动，请再替换一次。";
    case Kind::kPlacedUnfinished: return PlacedUnfinishedReason(error);
    case Kind::kTemporaryTaken: return "正在写入的临时文件被其他程序删除或换掉了，文档没有保存，请再试一次。";
    case Kind::kNoTemporaryName:
      return "这个文件的 32 个临时文件名都被占用了（同时写入它的转换太多，或被强行结束的转换留下的临时文件还不满 10 分钟），所以没有写入，请稍后再试。";
  }
  return "";
}

}  // namespace quillet
