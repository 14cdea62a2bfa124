// delayproxy stands between a provider and the emulator as a distant TLS service would: it
// serves HTTPS on loopback with a certificate made at start, forwards each request to the
// emulator over plain HTTP, and delays every byte between the provider and its TLS server by
// the one-way latency in each direction; a new connection's first bytes wait one round trip
// more, for the TCP handshake that loopback completes at once. It counts TCP connections, TLS
// handshakes (and the resumed ones) and the connections the server side closed first.
//
// Usage: delayproxy -upstream http://127.0.0.1:PORT -cert FILE [-latency 10ms] [-idle-close 0]
// The first line on standard output is "PORT STATS-PORT": the HTTPS port for the provider and
// the plain HTTP port whose GET /stats answers the counts as JSON.
package main

import (
	"crypto/ecdsa"
	"crypto/elliptic"
	"crypto/rand"
	"crypto/tls"
	"crypto/x509"
	"crypto/x509/pkix"
	"encoding/json"
	"encoding/pem"
	"flag"
	"fmt"
	"io/ioutil"
	"log"
	"math/big"
	"net"
	"net/http"
	"net/http/httputil"
	"net/url"
	"os"
	"sync/atomic"
	"time"
)

// counts are the proxy's counts since it started.
type counts struct {
	tcp, handshakes, resumed, serverClosed atomic.Int64
}

func (c *counts) serveStats(w http.ResponseWriter, _ *http.Request) {
	w.Header().Set("Content-Type", "application/json")
	json.NewEncoder(w).Encode(map[string]int64{
		"tcp_connections":  c.tcp.Load(),
		"tls_handshakes":   c.handshakes.Load(),
		"tls_resumed":      c.resumed.Load(),
		"closed_by_server": c.serverClosed.Load(),
	})
}

func main() {
	upstream := flag.String("upstream", "", "the emulator's base URL, http://127.0.0.1:PORT")
	certFile := flag.String("cert", "", "file to write the server's certificate to (PEM)")
	latency := flag.Duration("latency", 10*time.Millisecond, "one-way latency")
	idleClose := flag.Duration("idle-close", 0, "close a provider connection idle this long (0: never)")
	flag.Parse()
	target, err := url.Parse(*upstream)
	if err != nil || target.Host == "" || *certFile == "" {
		fmt.Fprintln(os.Stderr, "usage: delayproxy -upstream http://127.0.0.1:PORT -cert FILE [-latency D] [-idle-close D]")
		os.Exit(2)
	}
	cert, err := selfSigned(*certFile)
	if err != nil {
		log.Fatal(err)
	}
	var c counts
	forward := httputil.NewSingleHostReverseProxy(target)
	// Kept emulator connections: fresh ones per request would overflow the emulator's short
	// listen queue in bursts, and a dropped SYN costs a second. Go's transport sends a POST, PUT
	// or DELETE again only when none of it was written; it may send a GET again after a reused
	// connection closed. Idle ones are let go before the emulator's keep-alive of 5 s ends them,
	// and fewer are open than its 64 workers. The provider's Accept-Encoding goes as it was.
	forward.Transport = &http.Transport{MaxIdleConnsPerHost: 32, MaxConnsPerHost: 32,
		IdleConnTimeout: 2 * time.Second, DisableCompression: true}
	server := &http.Server{
		Handler:     forward,
		IdleTimeout: *idleClose,
		ErrorLog:    log.New(ioutil.Discard, "", 0),
		// HTTP/1.1 only, as the emulator: no HTTP/2 offered to Go clients.
		TLSNextProto: map[string]func(*http.Server, *tls.Conn, http.Handler){},
		TLSConfig: &tls.Config{Certificates: []tls.Certificate{cert},
			VerifyConnection: func(st tls.ConnectionState) error {
				c.handshakes.Add(1)
				if st.DidResume {
					c.resumed.Add(1)
				}
				return nil
			}},
	}
	inner := listen()
	go server.ServeTLS(inner, "", "")
	outer, stats := listen(), listen()
	go http.Serve(stats, http.HandlerFunc(c.serveStats))
	fmt.Printf("%d %d\n", outer.Addr().(*net.TCPAddr).Port, stats.Addr().(*net.TCPAddr).Port)
	for {
		conn, err := outer.Accept()
		if err != nil {
			log.Fatal(err)
		}
		c.tcp.Add(1)
		go relay(conn.(*net.TCPConn), inner.Addr().String(), *latency, &c)
	}
}

func listen() net.Listener {
	l, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		log.Fatal(err)
	}
	return l
}

// selfSigned makes the server's certificate for 127.0.0.1 and localhost, its own issuer, and
// writes it to `path` for the client to trust.
func selfSigned(path string) (tls.Certificate, error) {
	key, err := ecdsa.GenerateKey(elliptic.P256(), rand.Reader)
	if err != nil {
		return tls.Certificate{}, err
	}
	serial, err := rand.Int(rand.Reader, new(big.Int).Lsh(big.NewInt(1), 62))
	if err != nil {
		return tls.Certificate{}, err
	}
	template := &x509.Certificate{
		SerialNumber:          serial,
		Subject:               pkix.Name{CommonName: "kestovar delay proxy"},
		NotBefore:             time.Now().Add(-time.Hour),
		NotAfter:              time.Now().Add(24 * time.Hour),
		IPAddresses:           []net.IP{net.IPv4(127, 0, 0, 1)},
		DNSNames:              []string{"localhost"},
		IsCA:                  true,
		BasicConstraintsValid: true,
		KeyUsage:              x509.KeyUsageDigitalSignature | x509.KeyUsageCertSign,
		ExtKeyUsage:           []x509.ExtKeyUsage{x509.ExtKeyUsageServerAuth},
	}
	der, err := x509.CreateCertificate(rand.Reader, template, template, &key.PublicKey, key)
	if err != nil {
		return tls.Certificate{}, err
	}
	certPEM := pem.EncodeToMemory(&pem.Block{Type: "CERTIFICATE", Bytes: der})
	if err := ioutil.WriteFile(path, certPEM, 0o644); err != nil {
		return tls.Certificate{}, err
	}
	return tls.Certificate{Certificate: [][]byte{der}, PrivateKey: key}, nil
}

// relay carries one provider connection to the TLS server and back until both sides have ended.
func relay(outside *net.TCPConn, inner string, latency time.Duration, c *counts) {
	conn, err := net.Dial("tcp", inner)
	if err != nil {
		outside.Close()
		return
	}
	inside := conn.(*net.TCPConn)
	// Bytes the client sent at once after connecting would have left one round trip later.
	handshaken := time.Now().Add(3 * latency)
	fromServer := make(chan struct{})
	fromClient := make(chan struct{})
	go func() { delayLine(outside, inside, latency, time.Time{}); close(fromServer) }()
	go func() { delayLine(inside, outside, latency, handshaken); close(fromClient) }()
	select {
	case <-fromServer:
		c.serverClosed.Add(1)
		<-fromClient
	case <-fromClient:
		<-fromServer
	}
	outside.Close()
	inside.Close()
}

type chunk struct {
	data []byte // nil: the source ended
	due  time.Time
}

// delayLine copies `src` to `dst`, each chunk written `latency` after it was read and not before
// `notBefore`; the end of `src` becomes a half close of `dst` as late. A failed write ends both
// connections, as a reset would.
func delayLine(dst, src *net.TCPConn, latency time.Duration, notBefore time.Time) {
	chunks := make(chan chunk, 256)
	go func() {
		defer close(chunks)
		for {
			buf := make([]byte, 32*1024)
			n, err := src.Read(buf)
			due := time.Now().Add(latency)
			if due.Before(notBefore) {
				due = notBefore
			}
			if n > 0 {
				chunks <- chunk{buf[:n], due}
			}
			if err != nil {
				chunks <- chunk{nil, due}
				return
			}
		}
	}()
	for ch := range chunks {
		time.Sleep(time.Until(ch.due))
		if ch.data == nil {
			dst.CloseWrite()
			continue
		}
		if _, err := dst.Write(ch.data); err != nil {
			dst.Close()
			src.Close()
		}
	}
}
