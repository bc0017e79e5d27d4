#include "app/core/files/file_error_reason.h"

#include <cerrno>
#include <cstring>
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
    default: return std::strerror(errorNumber);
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
  }
  return "";
}

}  // namespace quillet
