// Files and the framework's exceptions.
#include "platform/afx/afx.h"

// Shows GetErrorMessage's text in a message box of the given type and returns the box's result.
int CException::ReportError(UINT type) const { return AfxMessageBox(GetErrorMessage(), type); }

// Several system codes share one cause: ERROR_WRITE_PROTECT, for example, becomes accessDenied.
// Any code not listed becomes genericException.
int CFileException::OsErrorToException(LONG os_error) {
  switch (os_error) {
    case NO_ERROR:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return genericException;
  }
}

// The framework's standard texts, in the program's language; the file's name
// is put in where the text names it.
CString CFileException::GetErrorMessage() const {
  // An empty file name is replaced by a placeholder, so the message still names something.
  const char* name = m_strFileName.IsEmpty() ? "(名前なし)" : static_cast<const char*>(m_strFileName);
  CString file = CString("ファイル ") + name + " ";
  switch (m_cause) {
    case fileNotFound:
      return file + "が見つかりません。";
    case badPath:
      return file + "のパスが正しくありません。";
    case tooManyOpenFiles:
      return CString("開いているファイルが多すぎるため、") + file + "を開けません。";
    case accessDenied:
      return file + "へのアクセスが拒否されました。";
    case invalidFile:
      return file + "は開かれていないか、正しくないファイルです。";
    case sharingViolation:
    // Sharing and lock violations give the same text.
    case lockViolation:
      return file + "は別のプロセスが使用しています。";
    case diskFull:
      return CString("ディスクがいっぱいのため、") + file + "に書き込めません。";
    case endOfFile:
      return file + "の終わりを越えてアクセスしようとしました。";
    default:
      return file + "へのアクセス中に予期しないエラーが発生しました。";
  }
}

// ---------------------------------------------------------------------------
// CFile

CFile::~CFile() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
}

BOOL CFile::Open(const char* file_name, UINT open_flags, CFileException* error) {
  // Reopening first closes the old handle, so a failed reopen leaves the object closed rather than
  // still holding the earlier file.
  if (m_hFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
  }
  // The name is kept before the attempt, so exceptions from later calls name this file.
  file_name_ = file_name;

  DWORD access = 0;
  // The low two bits choose access. modeRead gives read only and modeWrite gives write only; any
  // other value of the two bits gives both.
  switch (open_flags & 0x3) {
    case modeRead:
      access = GENERIC_READ;
      break;
    case modeWrite:
      access = GENERIC_WRITE;
      break;
    default:
      access = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  DWORD share = 0;
  // Bits 0x70 hold the share mode. Any value not listed shares nothing.
  switch (open_flags & 0x70) {
    case shareDenyWrite:
      share = FILE_SHARE_READ;
      break;
    case shareDenyRead:
      share = FILE_SHARE_WRITE;
      break;
    case shareDenyNone:
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
    default:  // shareCompat, shareExclusive
      share = 0;
      break;
  }
  // With modeCreate, an existing file is emptied or a new one is made. Without it, the file must
  // already exist.
  DWORD creation = (open_flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;

  HANDLE file = CreateFileA(file_name, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The error object is optional; without it, the caller only gets FALSE.
    if (error) {
      LONG os_error = static_cast<LONG>(GetLastError());
      *error = CFileException(CFileException::OsErrorToException(os_error), os_error, file_name);
    }
    return FALSE;
  }
  m_hFile = file;
  return TRUE;
}

void CFile::ThrowOsError(LONG os_error) const {
  throw CFileException(CFileException::OsErrorToException(os_error), os_error, file_name_);
}

void CFile::Write(const void* buffer, UINT count) {
  // A zero count returns at once, without calling WriteFile.
  if (count == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowOsError(static_cast<LONG>(GetLastError()));
  // A short write without an error means the disk is full.
  if (written != count) throw CFileException(CFileException::diskFull, ERROR_DISK_FULL, file_name_);
}

void CFile::Close() {
  // The handle is cleared before closing, so a failed CloseHandle that throws does not leave the
  // destructor to close it again.
  HANDLE file = m_hFile;
  m_hFile = INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file)) ThrowOsError(static_cast<LONG>(GetLastError()));
}
