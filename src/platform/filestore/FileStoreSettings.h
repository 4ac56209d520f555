#pragma once

#include <QString>

namespace vorn {

// How to reach a file store. The caller fills it from its settings; nothing here is read from
// a file or has a built-in account.
struct FileStoreSettings
{
    // Where the files lie:
    //   "host", "host:port", "[v6-address]:port"  FTP, port 21 unless given, active mode
    //   "ftp://host[:port][/folder]"              FTP, active mode
    //   "ftps://host[:port][/folder]"             FTP with explicit TLS (AUTH TLS) required on
    //                                             the control and data connections, passive
    //                                             mode (see FileStore.h)
    //   "file:///folder" or "/folder"             a local folder (it must exist)
    QString address;
    QString user;
    QString password; // never part of an error text
    // ftps: check the server's certificate and that it names the host.
    bool verifyPeer = true;
    // ftps: trust the certificates in this PEM file instead of the system's.
    QString caFile;
    // Plain FTP: passive instead of active data connections (for servers behind NAT).
    bool passive = false;
    // Time to reach the server and log in.
    int connectTimeoutMs = 15000;
    // Longest wait for a server reply, for the server to open an active data connection, or
    // for a transfer that has stopped moving.
    int responseTimeoutMs = 30000;
};

} // namespace vorn
